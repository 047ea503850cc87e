// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "sound/sound_session.h"

#include <chrono>
#include <string>

namespace lumarek {

class EndpointStream;

// The sound on Windows: the session over the system's shared-mode output
// (EndpointStream, fed on a thread of its own), and the start sound read
// with the system's codecs. Called from the window's thread.
class WindowsSound : public SoundSession {
public:
    // A device that tells where it plays is kept this many of its periods
    // ahead (at most its buffer): one period is the audio thread's time to
    // answer an ask.
    static constexpr int KeptPeriods = 3;
    // The frames kept queued in `stream`: a whole buffer where the device
    // does not tell where it plays.
    static int KeptFrames(const EndpointStream& stream);
    // The time the mixer is told a buffer of `frames` was asked for at `now`,
    // on a device that does not tell where it plays: it is topped up to
    // KeptFrames whenever it asks, so the first frame is heard KeptFrames
    // after this time, however late the ask.
    static std::chrono::nanoseconds AskedAt(std::chrono::nanoseconds now, int frames);
    static std::chrono::nanoseconds FramesTime(int frames);

    WindowsSound();

    // Start-up: checks that the device opens and reads the start sound; the
    // text of what failed, or empty. Beeps work once the device opened, even
    // if the file was refused.
    std::string Open(const std::string& fileName);
};

} // namespace lumarek
