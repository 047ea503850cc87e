// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "beat_clock.h"

#include <string>
#include <vector>

namespace lumarek {

// --sound-delay MS: how much later than it reports the output plays its
// sound (an amplifier, a radio link, a driver that reports none). The
// sounds are given that much earlier; nothing of it is kept.
inline constexpr const char* SoundDelayOption = "--sound-delay";
inline constexpr int SoundDelayMostMs = 1000;
// Exit status of a command line the program cannot take.
inline constexpr int BadCommandLine = 2;

struct SoundDelayArgument {
    Nanos delay{};
    std::string error; // the message for the user, or empty
};

// From the program's arguments (the program's name first), as
// "--sound-delay MS" or "--sound-delay=MS"; the last given counts. The
// others are not looked at.
SoundDelayArgument ReadSoundDelay(const std::vector<std::string>& arguments);

} // namespace lumarek
