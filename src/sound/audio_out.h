// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "sound_session.h"

#include <memory>
#include <string>

namespace lumarek {

// The sound on Linux: the session over the sound server's stream (the sound
// card's own where no server runs), and the start sound read from its file.
// LUMAREK_SOUND_OUTPUT chooses another output (OutputChoice).
class AudioOut : public SoundSession {
public:
    AudioOut();

    // Checks that a stream can be opened and reads the start sound; throws
    // std::runtime_error with the output's text, or after StartupWait without
    // an answer from the server. Beeps work once the device answers, even if
    // the file was refused.
    void Open(const std::string& soundFile);
    // The same in two halves: opening a sound server's connection takes longer
    // than building the window, so it runs meanwhile.
    void BeginOpen(const std::string& soundFile);
    void FinishOpen();
    bool SoundOpen() const { return HasStartSound(); }

    static constexpr int SampleRate = 44100;
    static constexpr int Channels = 2;
    // Frames a buffer holds where the program chooses (the null output).
    static constexpr int BufferFrames = 256;

    // The output LUMAREK_SOUND_OUTPUT names: unset or empty, the sound
    // server, or the card where none runs; "pulse", "alsa", "null" (in real
    // time into nothing) or "file:PATH" (the same, written to PATH as 16-bit
    // stereo samples). Another name gives an output whose open says so.
    static constexpr const char* OutputChoice = "LUMAREK_SOUND_OUTPUT";
    static std::unique_ptr<SoundDevice> ChosenOutput();

private:
    std::string soundFile_;
};

} // namespace lumarek
