// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "sound_session.h"

#include <string>

namespace lumarek {

// The sound on Windows: the session over the system's shared-mode output
// (wasapi/), and the start sound read and decoded by the code every
// platform shares. Called from the window's thread.
class WindowsSound : public SoundSession {
public:
    WindowsSound();

    // Start-up: checks that the device opens and reads the start sound; the
    // text of what failed, or empty. Beeps work once the device opened, even
    // if the file was refused.
    std::string Open(const std::string& fileName);
};

} // namespace lumarek
