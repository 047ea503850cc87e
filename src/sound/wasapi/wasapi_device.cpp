// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "wasapi_device.h"

#include "endpoint_stream.h"
#include "sound/sound_session.h"
#include "sound/voice_mixer.h"

#include <windows.h>
#include <avrt.h>
#include <mmdeviceapi.h>
#include <objbase.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace lumarek {

using namespace std::chrono_literals;

namespace {

// How long an open may take before the session is told the device did not answer.
constexpr DWORD OpenLimitMs = 10'000;
// How long closing waits for the stream's thread; one stuck in the sound
// system is left behind.
constexpr DWORD CloseWaitMs = 50;

} // namespace

// What the stream's thread shares with the device: it may outlive the device
// when it is stuck in the sound system.
struct WasapiDevice::Feed {
    explicit Feed(VoiceMixer& m)
        : mixer(m), wake(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
          opened(CreateEventW(nullptr, TRUE, FALSE, nullptr))
    {
    }
    ~Feed()
    {
        CloseHandle(wake);
        CloseHandle(opened);
    }
    Feed(const Feed&) = delete;
    Feed& operator=(const Feed&) = delete;

    VoiceMixer& mixer;
    std::mutex lock; // held while a buffer is mixed, so that a closed stream mixes no more
    bool quit = false;
    bool playing = false;
    bool hasClock = false;
    int kept = 0;
    std::string openError;
    HANDLE wake;   // quit
    HANDLE opened; // the open has an outcome
};

namespace {

using Feed = WasapiDevice::Feed;

// Told by the system when the default output changes: the stream then ends,
// and the session opens one on the new default. Lives on the feed thread.
class DefaultDeviceWatch final : public IMMNotificationClient {
public:
    explicit DefaultDeviceWatch(HANDLE wake) : wake_(wake)
    {
        if (SUCCEEDED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                       reinterpret_cast<void**>(&devices_)))
            && FAILED(devices_->RegisterEndpointNotificationCallback(this))) {
            devices_->Release();
            devices_ = nullptr;
        }
    }
    ~DefaultDeviceWatch()
    {
        if (devices_) {
            devices_->UnregisterEndpointNotificationCallback(this);
            devices_->Release();
        }
    }
    DefaultDeviceWatch(const DefaultDeviceWatch&) = delete;
    DefaultDeviceWatch& operator=(const DefaultDeviceWatch&) = delete;
    bool Changed() const { return changed_.load(); }

    // Its life is the feed thread's scope, not its references'.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override
    {
        if (id == __uuidof(IUnknown) || id == __uuidof(IMMNotificationClient)) {
            *object = static_cast<IMMNotificationClient*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE OnDefaultDeviceChanged(EDataFlow flow, ERole role, LPCWSTR) override
    {
        if (flow == eRender && role == eConsole) {
            changed_.store(true);
            SetEvent(wake_);
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnDeviceStateChanged(LPCWSTR, DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDeviceAdded(LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDeviceRemoved(LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnPropertyValueChanged(LPCWSTR, const PROPERTYKEY) override { return S_OK; }

private:
    HANDLE wake_;
    IMMDeviceEnumerator* devices_ = nullptr;
    std::atomic<bool> changed_{false};
};

// The audio thread is scheduled as the system's audio threads are ("Pro
// Audio" of MMCSS), ahead of busy programs; where there is no such service
// (under Wine it does nothing), at the highest priority a thread may ask for.
struct AudioThreadClass {
    AudioThreadClass() : task(AvSetMmThreadCharacteristicsW(L"Pro Audio", &index))
    {
        if (!task)
            SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
    }
    ~AudioThreadClass()
    {
        if (task)
            AvRevertMmThreadCharacteristics(task);
    }
    AudioThreadClass(const AudioThreadClass&) = delete;
    AudioThreadClass& operator=(const AudioThreadClass&) = delete;
    DWORD index = 0;
    HANDLE task;
};

// A stream whose clock ran slow and runs at its pace again. Wine's clock
// (8.0, winepulse) goes on at about two thirds of its rate while PulseAudio
// holds the stream (a new stream's first two seconds on an idle sink, a
// suspended sink, a stopped server); once the server plays it again it is
// heard later than the clock says, by an amount nothing of Wine's tells.
// What a held stream is given would be heard late or in pieces: it is given
// silence. A stream opened beside a playing sink keeps to its clock: the
// held one is replaced once it plays again.
class HeldStreamWatch {
public:
    // A reading of the clock.
    void Read(Nanos time, std::int64_t frame)
    {
        readings_[next_] = {time, frame};
        next_ = (next_ + 1) % readings_.size();
        count_ = std::min(count_ + 1, readings_.size());
        if (Pace(SlowWindow) < SlowPace)
            held_ = true;
    }
    bool Held() const { return held_; }
    bool PlaysAgain() const { return held_ && Pace(AgainWindow) >= AgainPace; }

private:
    // Over 200 ms a late timer of Wine's shows as well, but it catches up.
    static constexpr Nanos SlowWindow = std::chrono::milliseconds(200);
    static constexpr double SlowPace = 0.8;
    // Steadily again, not a moment of a held one's pace: a stream replaced
    // while still held would be held afresh.
    static constexpr Nanos AgainWindow = std::chrono::milliseconds(150);
    static constexpr double AgainPace = 0.95;
    struct Reading {
        Nanos time;
        std::int64_t frame;
    };
    // The clock's frames a real second over the last `window`, of its rate;
    // one when the readings span less.
    double Pace(Nanos window) const
    {
        if (count_ < 2)
            return 1;
        const Reading& newest = readings_[(next_ + readings_.size() - 1) % readings_.size()];
        for (std::size_t back = 2; back <= count_; ++back) {
            const Reading& older = readings_[(next_ + readings_.size() - back) % readings_.size()];
            if (newest.time - older.time >= window)
                return double(newest.frame - older.frame)
                    / (Seconds(newest.time - older.time) * EndpointStream::OutputRate);
        }
        return 1;
    }
    std::array<Reading, 64> readings_{};
    std::size_t next_ = 0;
    std::size_t count_ = 0;
    bool held_ = false;
};

// The stream's life: opened, fed on every event of the device with buffers
// mixed as it asks for them, until told to quit, the device goes, the
// default device changes or a held stream plays again (HeldStreamWatch).
void FeedStream(Feed& feed)
{
    const AudioThreadClass scheduled;
    const DefaultDeviceWatch watch(feed.wake);
    EndpointStream stream;
    std::string error = stream.Open();
    std::vector<std::int16_t> buffer;
    HeldStreamWatch holding;
    const int kept = error.empty() ? WasapiDevice::KeptFrames(stream) : 0;
    const auto fill = [&] {
        Nanos playedAt{};
        std::int64_t played = 0;
        if (stream.Playing(playedAt, played)) {
            holding.Read(playedAt, played);
            if (holding.PlaysAgain())
                return false;
            feed.mixer.FrameHeard(playedAt, played);
        }
        const int queued = stream.QueuedFrames();
        if (queued < 0)
            return false; // the device went (AUDCLNT_E_DEVICE_INVALIDATED)
        const int frames = kept - queued;
        if (frames <= 0)
            return true;
        buffer.resize(std::size_t(frames) * EndpointStream::OutputChannels);
        feed.mixer.Render(buffer.data(), frames, WasapiDevice::AskedAt(SteadyNow(), frames));
        if (holding.Held())
            std::fill(buffer.begin(), buffer.end(), std::int16_t(0));
        return stream.Write(buffer.data(), frames);
    };
    {
        const std::lock_guard held(feed.lock);
        if (error.empty() && !(fill() && stream.Start()))
            error = "The sound device stopped";
        feed.openError = error;
        feed.playing = error.empty();
        feed.hasClock = stream.HasClock();
        feed.kept = kept;
        SetEvent(feed.opened);
    }
    const HANDLE waits[] = {HANDLE(stream.Event()), feed.wake};
    while (feed.playing) {
        // A device that stops asking is waited for, but never for ever.
        const DWORD woken = WaitForMultipleObjects(2, waits, FALSE, 1000);
        const std::lock_guard held(feed.lock);
        if (feed.quit)
            return;
        if (woken == WAIT_OBJECT_0)
            feed.playing = fill();
        if (watch.Changed())
            feed.playing = false;
    }
}

DWORD WINAPI FeedThread(void* parameter)
{
    const std::unique_ptr<std::shared_ptr<Feed>> feed(static_cast<std::shared_ptr<Feed>*>(parameter));
    const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    FeedStream(**feed);
    if (com)
        CoUninitialize();
    return 0;
}

} // namespace

WasapiDevice::WasapiDevice() = default;

WasapiDevice::~WasapiDevice() { Close(); }

std::string WasapiDevice::Open(VoiceMixer& mixer)
{
    feed_ = std::make_shared<Feed>(mixer);
    auto* parameter = new std::shared_ptr<Feed>(feed_);
    thread_ = CreateThread(nullptr, 0, FeedThread, parameter, 0, nullptr);
    if (!thread_) {
        delete parameter;
        feed_.reset();
        return ResultText(HRESULT_FROM_WIN32(GetLastError()));
    }
    if (WaitForSingleObject(feed_->opened, OpenLimitMs) != WAIT_OBJECT_0) {
        Close();
        return SoundDevice::DidNotAnswer;
    }
    std::string error;
    {
        const std::lock_guard held(feed_->lock);
        heardAfterAsk_ = feed_->hasClock ? 0ns : FramesTime(feed_->kept);
        error = feed_->openError;
    }
    if (!error.empty())
        Close();
    return error;
}

bool WasapiDevice::Playing()
{
    if (!feed_)
        return false;
    const std::lock_guard held(feed_->lock);
    return feed_->playing;
}

void WasapiDevice::Close()
{
    if (!feed_)
        return;
    {
        const std::lock_guard held(feed_->lock);
        feed_->quit = true;
        SetEvent(feed_->wake);
    }
    if (WaitForSingleObject(thread_, CloseWaitMs) != WAIT_OBJECT_0)
        SoundSession::NoteThreadLeftBehind();
    CloseHandle(thread_);
    thread_ = nullptr;
    feed_.reset();
}

int WasapiDevice::KeptFrames(const EndpointStream& stream)
{
    // Kept short of a whole buffer, the sounds are heard that much sooner
    // after their tick.
    if (!stream.HasClock() || stream.PeriodFrames() <= 0)
        return stream.BufferFrames();
    return std::min(stream.BufferFrames(), KeptPeriods * stream.PeriodFrames());
}

Nanos WasapiDevice::FramesTime(int frames)
{
    return Nanos(std::int64_t(frames) * 1'000'000'000 / EndpointStream::OutputRate);
}

Nanos WasapiDevice::AskedAt(Nanos now, int frames) { return now - FramesTime(frames); }

} // namespace lumarek
