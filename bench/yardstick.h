// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "core/beat_clock.h"

#include <vector>

namespace bench {

// The yardstick of the recorder's own latency: a bare libpulse stream, in a
// child process, with the program's server queue, straight into the recorded
// sink, that plays the simple beep at times it is told, laid where the
// stream's latency says a buffer's frames are heard. The recording hears
// them; the difference to their times is what the recorder (and the reading
// of its file) adds, which then drops out of the program's figures, while a
// rig's delay stays in them.
constexpr const char* ClickChildOption = "--click-child";
int RunClickChild(int argc, char** argv);

// Plays `count` clicks a beat apart through the yardstick, starting a while
// from now, and waits for it to end; the time each is to be heard (its time +
// the session's lead), or nothing if the child failed.
std::vector<lumarek::Nanos> PlayYardstickClicks(int count);

} // namespace bench
