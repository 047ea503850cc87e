// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "sound_session.h"

#include <string>

namespace lumarek {

// The sound on Linux: the session over a stream through SDL, and the start
// sound read from its file. Its SDL calls all run on the session's thread.
class AudioOut : public SoundSession {
public:
    AudioOut();

    // Checks that a stream can be opened and reads the start sound; throws
    // std::runtime_error with SDL's text, or after StartupWait without an
    // answer from the server. Beeps work once the device answers, even if the
    // file was refused.
    void Open(const std::string& soundFile);
    // The same in two halves: opening a sound server's connection takes longer
    // than building the window, so it runs meanwhile.
    void BeginOpen(const std::string& soundFile);
    void FinishOpen();
    bool SoundOpen() const { return HasStartSound(); }

    static constexpr int SampleRate = 44100;
    static constexpr int Channels = 2;
    // Frames a buffer holds: a smaller one wakes the audio thread more often
    // for the same beat.
    static constexpr int BufferFrames = 256;

    // SDL asks a PulseAudio server to queue a single buffer, of which the
    // sink holds 1.5 ms; the stream then runs dry whenever a thread wakes a
    // little late, and each time every later beep is heard later. This asks
    // for ServerLatencyMs instead, unless the user has chosen a latency. It
    // sets the environment, so call it before any other thread starts.
    static constexpr int ServerLatencyMs = 10;
    static void ChooseServerLatency();

private:
    std::string soundFile_;
};

} // namespace lumarek
