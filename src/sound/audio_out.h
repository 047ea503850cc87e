// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "voice_mixer.h"

#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace lumarek {

// The sound device through SDL: our two beeps and the start sound, mixed by
// VoiceMixer. A stream runs at the sound server only while it is wanted (a
// countdown runs) and a few seconds after the last sound; while idle there is
// none. Every call into SDL that waits for the server runs on a thread of
// this class, so a stopped or dead server neither holds up the window nor
// keeps the program from ending.
class AudioOut {
public:
    // Told, on another thread, of a failure after start-up.
    using ErrorReport = std::function<void(const std::string& text)>;

    AudioOut();
    ~AudioOut();
    AudioOut(const AudioOut&) = delete;
    AudioOut& operator=(const AudioOut&) = delete;

    // Checks that a stream can be opened and reads the start sound; throws
    // std::runtime_error with SDL's text, or after StartupWait without an
    // answer from the server. Beeps work once the device answers, even if the
    // file was refused.
    void Open(const std::string& soundFile);
    // The same in two halves: opening a sound server's connection takes longer
    // than building the window, so it runs meanwhile.
    void BeginOpen(const std::string& soundFile);
    void FinishOpen();
    bool SoundOpen() const { return startSound_ != nullptr; }

    // A countdown runs: the stream comes up now, before the first beep, and
    // goes IdleClose after the last sound once it is no longer wanted. A
    // stream that cannot be opened is told to the ErrorReport once.
    void SetStreamWanted(bool wanted);
    void SetErrorReport(ErrorReport report);
    // For tests and the benchmark: whether a stream runs at the server now.
    bool StreamOpen() const;

    // Starts the sound on the beat of its tick without waiting; one that is
    // still playing plays on. Does nothing when the sound could not be opened.
    void PlayStartSound(BeepTime at);
    bool StartSoundPlaying() const;

    void SimpleBeep(BeepTime at);
    void DefaultBeep(BeepTime at);

    // The sounds of the tick at `at`, laid ahead; what was laid for a later
    // beat, or for a beat before the tick just shown (one the timer dropped),
    // and is not being heard yet, is withdrawn. The text of what cannot be
    // played, or empty.
    std::string LayTick(const TickSounds& sounds, BeepTime at);
    // What was laid for a time still ahead is not heard.
    void Withdraw();

    static constexpr int SampleRate = 44100;
    static constexpr int Channels = 2;
    // Frames a buffer holds, and how long after its tick a sound is heard.
    // The lead covers a late tick and a whole buffer (5.8 ms); a smaller
    // buffer wakes the audio thread more often for the same beat.
    static constexpr int BufferFrames = 256;
    static constexpr Nanos BeepLead = std::chrono::milliseconds(12);
    // How long start-up waits for the server, and a Start before its first
    // beep is due; how long a stream outlives its last sound; how long the
    // end of the program waits for the server to let the stream go.
    static constexpr Nanos StartupWait = std::chrono::milliseconds(600);
    static constexpr Nanos OpenWait = std::chrono::milliseconds(400);
    static constexpr Nanos IdleClose = std::chrono::seconds(3);
    static constexpr Nanos ExitWait = std::chrono::milliseconds(50);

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
    struct Device;
    void Schedule(const std::function<void(VoiceMixer&)>& sound);

    std::shared_ptr<Device> device_; // shared with its thread, which may outlive us
    std::thread worker_;
    std::string soundFile_;
    std::shared_ptr<const StartSound> startSound_;
};

} // namespace lumarek
