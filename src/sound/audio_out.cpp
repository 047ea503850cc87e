// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "audio_out.h"

#include "start_sound_file.h"

#include <SDL.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#endif

namespace lumarek {

namespace {

std::chrono::steady_clock::time_point SteadyPoint(Nanos time)
{
    return std::chrono::steady_clock::time_point(std::chrono::duration_cast<std::chrono::steady_clock::duration>(time));
}

std::string ServerSilent(Nanos waited)
{
    char text[80];
    std::snprintf(text, sizeof text, "The sound server did not answer within %.1f s", Seconds(waited));
    return text;
}

// SDL's audio functions are not made to be called from two threads at once;
// a thread left waiting for a stopped server keeps it, and later streams
// wait behind it as they would for the server itself.
std::mutex sdlAudio;

} // namespace

// The state the device's thread shares with the window's: the stream's
// state, what is asked of it, and the attempt to open it now under way.
struct AudioOut::Device {
    enum class Stream { Closed, Opening, Open, Closing };
    struct Attempt {
        Nanos began{};
        bool atStartup = false; // reported by FinishOpen, not to the ErrorReport
        bool done = false;
        bool reported = false;
        std::string error;
    };

    VoiceMixer mixer{SampleRate, Channels, BeepLead};
    std::mutex lock;
    std::condition_variable changed;
    Stream stream = Stream::Closed;
    bool openRequested = false;
    bool wanted = false;
    bool quit = false;
    bool finished = false;
    Nanos unwantedSince{};
    Attempt attempt;
    ErrorReport report;
    SDL_AudioDeviceID id = 0; // the thread's alone

    void RequestOpen(bool atStartup);
    void Run();
    std::string OpenStream();
    void CloseStream();
    static void Mix(void* self, Uint8* stream, int bytes);
};

void AudioOut::Device::Mix(void* self, Uint8* stream, int bytes)
{
    auto* device = static_cast<Device*>(self);
    const int frames = bytes / int(sizeof(std::int16_t)) / Channels;
    device->mixer.Render(reinterpret_cast<std::int16_t*>(stream), frames, SteadyNow());
}

void AudioOut::Device::RequestOpen(bool atStartup)
{
    attempt = Attempt{};
    attempt.began = SteadyNow();
    attempt.atStartup = atStartup;
    if (stream == Stream::Open) {
        attempt.done = true;
        return;
    }
    openRequested = true;
    changed.notify_all();
}

std::string AudioOut::Device::OpenStream()
{
    const std::lock_guard sdl(sdlAudio);
    mixer.Clear();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return SDL_GetError();
    SDL_AudioSpec want{};
    want.freq = SampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = Channels;
    want.samples = BufferFrames;
    want.callback = Mix;
    want.userdata = this;
    SDL_AudioSpec have{};
    id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0) {
        std::string error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return error;
    }
    SDL_PauseAudioDevice(id, 0);
    return {};
}

void AudioOut::Device::CloseStream()
{
    const std::lock_guard sdl(sdlAudio);
    SDL_CloseAudioDevice(std::exchange(id, 0));
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    mixer.Clear();
}

void AudioOut::Device::Run()
{
    std::unique_lock held(lock);
    while (!quit) {
        if (openRequested && stream == Stream::Open) {
            openRequested = false;
            attempt.done = true;
            changed.notify_all();
            continue;
        }
        if (openRequested && stream == Stream::Closed) {
            openRequested = false;
            stream = Stream::Opening;
            held.unlock();
            std::string error = OpenStream();
            held.lock();
            stream = error.empty() ? Stream::Open : Stream::Closed;
            if (!wanted)
                unwantedSince = SteadyNow();
            attempt.done = true;
            attempt.error = error;
            changed.notify_all();
            if (!error.empty() && !attempt.atStartup && !std::exchange(attempt.reported, true) && report) {
                const ErrorReport tell = report;
                held.unlock();
                tell(error);
                held.lock();
            }
            continue;
        }
        if (stream == Stream::Open && !wanted) {
            const Nanos closeAt = std::max(unwantedSince, mixer.LastSound()) + IdleClose;
            if (SteadyNow() < closeAt) {
                changed.wait_until(held, SteadyPoint(closeAt));
                continue;
            }
            stream = Stream::Closing;
            held.unlock();
            CloseStream();
            held.lock();
            stream = Stream::Closed;
            changed.notify_all();
            continue;
        }
        changed.wait(held);
    }
    if (stream == Stream::Open) {
        held.unlock();
        CloseStream();
        held.lock();
    }
    finished = true;
    changed.notify_all();
}

AudioOut::AudioOut() : device_(std::make_shared<Device>())
{
    worker_ = std::thread([device = device_] {
        device->Run();
        SDL_TLSCleanup(); // SDL's error text of this thread, which it does not own
    });
}

AudioOut::~AudioOut()
{
    bool finished = false;
    {
        std::unique_lock held(device_->lock);
        device_->quit = true;
        device_->changed.notify_all();
        finished = device_->changed.wait_for(held, ExitWait, [this] { return device_->finished; });
    }
    // A server that does not let the stream go must not keep the program
    // from ending: the thread is left to the end of the process.
    if (finished)
        worker_.join();
    else
        worker_.detach();
}

void AudioOut::ChooseServerLatency()
{
#ifndef _WIN32
    setenv("PULSE_LATENCY_MSEC", std::to_string(ServerLatencyMs).c_str(), 0);
#endif
}

void AudioOut::Open(const std::string& soundFile)
{
    BeginOpen(soundFile);
    FinishOpen();
}

void AudioOut::BeginOpen(const std::string& soundFile)
{
    SetSdlHints();
    soundFile_ = soundFile;
    const std::lock_guard held(device_->lock);
    device_->RequestOpen(true);
}

void AudioOut::FinishOpen()
{
    std::string fileError;
    try {
        startSound_ = ReadStartSound(soundFile_, SampleRate, Channels);
    } catch (const std::runtime_error& error) {
        startSound_.reset();
        fileError = error.what();
    }
    device_->mixer.SetStartSound(startSound_);
    std::string deviceError;
    {
        std::unique_lock held(device_->lock);
        Device::Attempt& attempt = device_->attempt;
        if (!device_->changed.wait_until(held, SteadyPoint(attempt.began + StartupWait), [&] { return attempt.done; })) {
            attempt.reported = true;
            deviceError = ServerSilent(StartupWait);
        } else {
            deviceError = attempt.error;
        }
    }
    if (!deviceError.empty())
        throw std::runtime_error(deviceError);
    if (!fileError.empty())
        throw std::runtime_error(fileError);
}

void AudioOut::SetStreamWanted(bool wanted)
{
    const std::lock_guard held(device_->lock);
    if (wanted == device_->wanted)
        return;
    device_->wanted = wanted;
    if (wanted)
        device_->RequestOpen(false);
    else
        device_->unwantedSince = SteadyNow();
    device_->changed.notify_all();
}

void AudioOut::SetErrorReport(ErrorReport report)
{
    const std::lock_guard held(device_->lock);
    device_->report = std::move(report);
}

bool AudioOut::StreamOpen() const
{
    const std::lock_guard held(device_->lock);
    return device_->stream == Device::Stream::Open;
}

void AudioOut::Schedule(const std::function<void(VoiceMixer&)>& sound)
{
    ErrorReport tell;
    {
        // A server that has not answered by the first sound of a countdown
        // is told of once; the countdown goes on without sound.
        const std::lock_guard held(device_->lock);
        Device::Attempt& attempt = device_->attempt;
        if (!attempt.done && !attempt.atStartup && !attempt.reported && SteadyNow() - attempt.began > OpenWait) {
            attempt.reported = true;
            tell = device_->report;
        }
    }
    if (tell)
        tell(ServerSilent(OpenWait));
    sound(device_->mixer);
}

void AudioOut::PlayStartSound(BeepTime at)
{
    if (startSound_)
        Schedule([at](VoiceMixer& mixer) { mixer.ScheduleStartSound(at); });
}

bool AudioOut::StartSoundPlaying() const
{
    return device_->mixer.StartSoundPlaying();
}

void AudioOut::SetMixObserver(MixObserver* observer)
{
    device_->mixer.observer.store(observer);
}

std::string AudioOut::LayTick(const TickSounds& sounds, BeepTime at)
{
    TickSounds played = sounds;
    played.startSound = sounds.startSound && startSound_;
    Schedule([&](VoiceMixer& mixer) {
        mixer.Withdraw(at.Due() - TickInterval, SteadyNow());
        mixer.ScheduleTick(played, at);
    });
    return {};
}

void AudioOut::Withdraw() { device_->mixer.Withdraw(Nanos::min(), SteadyNow()); }

void AudioOut::SimpleBeep(BeepTime at)
{
#ifdef _WIN32
    (void)at;
    MessageBeep(0xFFFFFFFF);
#else
    Schedule([at](VoiceMixer& mixer) { mixer.Schedule(Beep::Simple, at); });
#endif
}

void AudioOut::DefaultBeep(BeepTime at)
{
#ifdef _WIN32
    (void)at;
    MessageBeep(MB_OK);
#else
    Schedule([at](VoiceMixer& mixer) { mixer.Schedule(Beep::Default, at); });
#endif
}

} // namespace lumarek
