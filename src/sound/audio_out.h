// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "voice_mixer.h"

#include <atomic>
#include <exception>
#include <memory>
#include <string>
#include <thread>

struct Mix_Chunk;

namespace lumarek {

// The sound device, opened once: our two beeps and the start sound, which has
// a mixer channel of its own.
class AudioOut {
public:
    AudioOut() = default;
    ~AudioOut();
    AudioOut(const AudioOut&) = delete;
    AudioOut& operator=(const AudioOut&) = delete;

    // Opens the device and loads the sound; throws std::runtime_error with the
    // sound library's text. Beeps work once the device is open, even if the
    // file was refused.
    void Open(const std::string& soundFile);
    // The same in two halves: opening a sound server's connection takes longer
    // than building the window, so it runs on a thread meanwhile. Finish
    // waits for it and throws what Open would have thrown.
    void BeginOpen(const std::string& soundFile);
    void FinishOpen();
    bool SoundOpen() const { return startSound_ != nullptr; }

    // Starts the sound without waiting; one that is still playing plays on.
    // Does nothing when the sound could not be opened.
    void PlayStartSound();
    bool StartSoundPlaying() const;

    void SimpleBeep(BeepTime at);
    void DefaultBeep(BeepTime at);

    // Frames a buffer holds, and how long after its tick a beep is heard.
    static constexpr int BufferFrames = 128;
    static constexpr Nanos BeepLead = std::chrono::milliseconds(12);

    // SDL asks a PulseAudio server to queue a single buffer, of which the
    // sink holds 1.5 ms; the stream then runs dry whenever a thread wakes a
    // little late, and each time every later beep is heard later. This asks
    // for ServerLatencyMs instead, unless the user has chosen a latency. It
    // sets the environment, so call it before any other thread starts.
    static constexpr int ServerLatencyMs = 10;
    static void ChooseServerLatency();

    // For measuring: told on the audio thread when sounds start in the mix.
    void SetMixObserver(MixObserver* observer);

private:
    void OpenDevice();
    void LoadStartSound(const std::string& soundFile);
    static void StartSoundMixed(int channel, void* stream, int bytes, void* self);

    std::thread opening_;
    std::exception_ptr openError_;
    bool deviceOpen_ = false;
    std::unique_ptr<VoiceMixer> beeps_;
    Mix_Chunk* startSound_ = nullptr;
    std::atomic<MixObserver*> observer_{nullptr};
    std::atomic<bool> startReported_{false};
};

} // namespace lumarek
