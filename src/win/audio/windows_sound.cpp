// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "windows_sound.h"

#include "endpoint_stream.h"
#include "start_sound_decode.h"

#include "sound/voice_mixer.h"

#include <windows.h>
#include <objbase.h>

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace lumarek {

using namespace std::chrono_literals;

namespace {

// The stream goes this long after the last sound, unless wanted again.
constexpr Nanos IdleClose = 3s;
// A process's first stream under Wine starts with about a second of silence
// queued at the sound server, and its output runs slow until that has
// drained. Played for a moment at start-up, it costs the first countdown
// nothing; the streams after it start at once.
constexpr Nanos WarmUpTime = 1500ms;
// How long the window's thread waits for a device that does not answer.
constexpr DWORD StartupWaitMs = 800;
constexpr DWORD OpenWaitMs = 400;
constexpr DWORD ExitWaitMs = 50;


const char* const NoAnswer = "The sound device did not answer";

// Whatever the audio thread uses lives here, so that a thread stuck in the
// sound system can be left behind when the program ends.
struct AudioShared {
    AudioShared() : wake(CreateEventW(nullptr, FALSE, FALSE, nullptr)), opened(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~AudioShared()
    {
        CloseHandle(wake);
        CloseHandle(opened);
    }
    AudioShared(const AudioShared&) = delete;
    AudioShared& operator=(const AudioShared&) = delete;

    VoiceMixer mixer{EndpointStream::OutputRate, EndpointStream::OutputChannels, WindowsSound::BeepLead};
    std::mutex lock;
    bool streaming = false; // a thread owns the stream, or is opening it
    bool wanted = false;
    Nanos unwantedSince{};
    Nanos lastRequest{}; // a sound asked for that the mixer may not have seen yet
    bool quit = false;
    std::string openError; // of the last thread's open
    HANDLE wake;   // quit or no longer wanted
    HANDLE opened; // the last thread's open has an outcome
};

// The stream's life on its own thread: opened, fed on every event with
// buffers mixed at the time they are asked for, and closed once no sound
// plays and none is wanted.
void FeedStream(AudioShared& shared)
{
    EndpointStream stream;
    std::string error = stream.Open();
    std::vector<std::int16_t> buffer;
    const int kept = WindowsSound::KeptFrames(stream);
    const auto fill = [&] {
        Nanos playedAt{};
        std::int64_t played = 0;
        if (stream.Playing(playedAt, played))
            shared.mixer.FrameHeard(playedAt, played);
        const int queued = stream.QueuedFrames();
        if (queued < 0)
            return false;
        const int frames = kept - queued;
        if (frames <= 0)
            return true;
        buffer.resize(std::size_t(frames) * EndpointStream::OutputChannels);
        shared.mixer.Render(buffer.data(), frames, WindowsSound::AskedAt(SteadyNow(), frames));
        return stream.Write(buffer.data(), frames);
    };
    if (error.empty())
        shared.mixer.SetLead(stream.HasClock() ? WindowsSound::HeardLead(kept) : Nanos(WindowsSound::BeepLead));
    if (error.empty() && !(fill() && stream.Start()))
        error = "The sound device stopped";
    {
        const std::lock_guard lock(shared.lock);
        shared.openError = error;
        SetEvent(shared.opened);
    }
    const HANDLE waits[] = {HANDLE(stream.Event()), shared.wake};
    bool alive = error.empty();
    for (;;) {
        // A device that stops asking is waited for, but never for ever:
        // the program may want to end, or to close the stream.
        const DWORD woken = alive ? WaitForMultipleObjects(2, waits, FALSE, 1000) : WAIT_FAILED;
        {
            const std::lock_guard lock(shared.lock);
            if (shared.quit)
                return;
            const Nanos quietSince = std::max({shared.mixer.LastSound(), shared.unwantedSince, shared.lastRequest});
            if (!alive || (!shared.wanted && SteadyNow() - quietSince > IdleClose)) {
                // In the same hold of the lock, so that a sound asked for
                // now finds no stream and brings up a new one.
                shared.mixer.Clear();
                shared.streaming = false;
                return;
            }
        }
        if (woken == WAIT_OBJECT_0)
            alive = fill();
    }
}

DWORD WINAPI AudioThread(void* parameter)
{
    const std::unique_ptr<std::shared_ptr<AudioShared>> shared(static_cast<std::shared_ptr<AudioShared>*>(parameter));
    const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    FeedStream(**shared);
    if (com)
        CoUninitialize();
    return 0;
}

// Opens the device once to see that it answers, on a thread of its own.
DWORD WINAPI ProbeThread(void* parameter)
{
    auto* error = static_cast<std::string*>(parameter);
    const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    {
        EndpointStream stream;
        *error = stream.Open();
    }
    if (com)
        CoUninitialize();
    return 0;
}

} // namespace

class WindowsSound::Device {
public:
    Device() : shared_(std::make_shared<AudioShared>()) {}
    ~Device()
    {
        {
            const std::lock_guard lock(shared_->lock);
            shared_->quit = true;
            SetEvent(shared_->wake);
        }
        if (thread_) {
            WaitForSingleObject(thread_, ExitWaitMs);
            CloseHandle(thread_);
        }
    }

    std::string Probe()
    {
        // The probe's text is its own until it ends; a probe that does not
        // end in time keeps it, and the process ends without it.
        auto* error = new std::string;
        const HANDLE probe = CreateThread(nullptr, 0, ProbeThread, error, 0, nullptr);
        if (!probe) {
            delete error;
            return ResultText(HRESULT_FROM_WIN32(GetLastError()));
        }
        const bool ended = WaitForSingleObject(probe, StartupWaitMs) == WAIT_OBJECT_0;
        CloseHandle(probe);
        if (!ended)
            return NoAnswer;
        const std::string text = std::move(*error);
        delete error;
        return text;
    }

    // A stream of silence that goes again after WarmUpTime.
    void WarmUp()
    {
        {
            const std::lock_guard lock(shared_->lock);
            if (shared_->streaming || shared_->wanted)
                return;
            shared_->unwantedSince = SteadyNow() - IdleClose + WarmUpTime;
        }
        Ensure(false);
    }

    // Brings the stream up if it is down; with `wait`, the text of a failed open.
    std::string Ensure(bool wait)
    {
        {
            const std::lock_guard lock(shared_->lock);
            if (!shared_->streaming) {
                if (failed_ && !wait)
                    return {};
                ResetEvent(shared_->opened);
                auto* parameter = new std::shared_ptr<AudioShared>(shared_);
                const HANDLE thread = CreateThread(nullptr, 0, AudioThread, parameter, 0, nullptr);
                if (!thread) {
                    delete parameter;
                    failed_ = true;
                    return ResultText(HRESULT_FROM_WIN32(GetLastError()));
                }
                if (thread_)
                    CloseHandle(thread_);
                thread_ = thread;
                shared_->streaming = true;
            }
        }
        if (!wait)
            return {};
        if (WaitForSingleObject(shared_->opened, OpenWaitMs) != WAIT_OBJECT_0) {
            failed_ = true;
            return NoAnswer;
        }
        const std::lock_guard lock(shared_->lock);
        failed_ = !shared_->openError.empty();
        return shared_->openError;
    }

    std::string SetWanted(bool wanted)
    {
        {
            const std::lock_guard lock(shared_->lock);
            if (shared_->wanted == wanted)
                return {};
            shared_->wanted = wanted;
            if (!wanted) {
                shared_->unwantedSince = SteadyNow();
                return {};
            }
        }
        failed_ = false; // every countdown tries the device again
        return Ensure(true);
    }

    // A sound for the mixer, and a stream to play it.
    template <class Ask> void Request(Ask ask)
    {
        {
            const std::lock_guard lock(shared_->lock);
            ask(shared_->mixer);
            shared_->lastRequest = SteadyNow();
        }
        Ensure(false);
    }

    VoiceMixer& Mixer() { return shared_->mixer; }

private:
    std::shared_ptr<AudioShared> shared_;
    HANDLE thread_ = nullptr;
    bool failed_ = false; // this countdown's open failed: beeps do not try again
};

WindowsSound::WindowsSound() : device_(std::make_unique<Device>()) {}

WindowsSound::~WindowsSound() = default;

std::string WindowsSound::Open(const std::string& fileName)
{
    const std::string deviceError = device_->Probe();
    if (deviceError.empty())
        device_->WarmUp();
    std::string soundError;
    try {
        device_->Mixer().SetStartSound(ReadStartSound(fileName, EndpointStream::OutputRate, EndpointStream::OutputChannels));
    } catch (const std::runtime_error& e) {
        soundError = e.what();
    }
    return deviceError.empty() ? soundError : deviceError;
}

void WindowsSound::SimpleBeep(BeepTime at)
{
    device_->Request([at](VoiceMixer& mixer) { mixer.Schedule(Beep::Simple, at); });
}

void WindowsSound::DefaultBeep(BeepTime at)
{
    device_->Request([at](VoiceMixer& mixer) { mixer.Schedule(Beep::Default, at); });
}

std::string WindowsSound::PlayStartSound(BeepTime at)
{
    device_->Request([at](VoiceMixer& mixer) { mixer.ScheduleStartSound(at); });
    return {};
}

std::string WindowsSound::LayTick(const TickSounds& sounds, BeepTime at)
{
    device_->Request([&](VoiceMixer& mixer) {
        mixer.Withdraw(at.Due() - TickInterval, SteadyNow());
        mixer.ScheduleTick(sounds, at);
    });
    return {};
}

void WindowsSound::Withdraw() { device_->Mixer().Withdraw(Nanos::min(), SteadyNow()); }

int WindowsSound::KeptFrames(const EndpointStream& stream)
{
    // Kept short of a whole buffer, the sounds are heard that much sooner
    // after their tick.
    if (!stream.HasClock() || stream.PeriodFrames() <= 0)
        return stream.BufferFrames();
    return std::min(stream.BufferFrames(), KeptPeriods * stream.PeriodFrames());
}

Nanos WindowsSound::HeardLead(int keptFrames)
{
    return BeepLead + Nanos(std::int64_t(keptFrames) * 1'000'000'000 / EndpointStream::OutputRate);
}

Nanos WindowsSound::AskedAt(Nanos now, int frames)
{
    return now - Nanos(std::int64_t(frames) * 1'000'000'000 / EndpointStream::OutputRate);
}

std::string WindowsSound::SetStreamWanted(bool wanted) { return device_->SetWanted(wanted); }

void WindowsSound::SetMixObserver(MixObserver* observer) { device_->Mixer().observer.store(observer); }

} // namespace lumarek
