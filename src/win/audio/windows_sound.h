// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include <chrono>
#include <memory>
#include <string>

namespace lumarek {

struct BeepTime; // the mixer's place of a sound on the beat (sound/voice_mixer.h)
struct TickSounds;
class MixObserver;
class EndpointStream;

// The sound on Windows: the system's shared-mode output fed by our own mixer,
// which lays the two beeps and the start sound on exact frames of the beat.
// There is a stream only while one is wanted or a sound still plays, so an
// idle program wakes nobody. Called from the window's thread.
class WindowsSound {
public:
    // How long after its tick a sound is placed: the tick may come a few
    // milliseconds late (more on a busy machine). On a device without its
    // own clock the wait for the device's next ask costs nothing, as the
    // mixer is told when each buffer will be heard (see AskedAt).
    static constexpr std::chrono::milliseconds BeepLead{10};
    // On a device that tells where it plays, the lead is to the frame heard:
    // what is kept queued, and BeepLead beyond it for the tick and the audio
    // thread to come late.
    static std::chrono::nanoseconds HeardLead(int keptFrames);
    // Such a device is kept this many of its periods ahead (at most its
    // buffer): one period is the audio thread's time to answer an ask.
    static constexpr int KeptPeriods = 3;
    // The frames kept queued in `stream`: a whole buffer where the device
    // does not tell where it plays.
    static int KeptFrames(const EndpointStream& stream);

    // The time the mixer is told a buffer of `frames` was asked for at `now`:
    // the device is topped up to KeptFrames whenever it asks, so its first
    // frame is heard that long after this time, however late the ask.
    static std::chrono::nanoseconds AskedAt(std::chrono::nanoseconds now, int frames);

    WindowsSound();
    ~WindowsSound(); // never waits for the audio endpoint
    WindowsSound(const WindowsSound&) = delete;
    WindowsSound& operator=(const WindowsSound&) = delete;

    // Checks that the device opens and reads the start sound; the text of
    // what failed, or empty. Beeps work once the device opened, even if the
    // file was refused.
    std::string Open(const std::string& fileName);

    void SimpleBeep(BeepTime at);
    void DefaultBeep(BeepTime at);
    // Starts the start sound on the beat without waiting; one that is still
    // playing plays on. The text of what failed, or empty.
    std::string PlayStartSound(BeepTime at);
    // The sounds of the tick at `at`, laid ahead, as AudioOut::LayTick.
    std::string LayTick(const TickSounds& sounds, BeepTime at);
    void Withdraw();

    // True while a countdown runs: the stream comes up (or is tried again,
    // and a failure is returned once as its text). False: the stream goes a
    // few seconds after the last sound has ended.
    std::string SetStreamWanted(bool wanted);

    // For measuring: told on the audio thread when sounds start in the mix.
    void SetMixObserver(MixObserver* observer);

private:
    class Device;
    std::unique_ptr<Device> device_;
};

} // namespace lumarek
