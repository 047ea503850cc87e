// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "sound_session.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace lumarek {

namespace {

// How long past its idle close a stream that is still sounding may stay open; after that it is
// closed even mid-sound.
constexpr Nanos SoundingClose = std::chrono::seconds(5);

std::chrono::steady_clock::time_point SteadyPoint(Nanos time)
{
    return std::chrono::steady_clock::time_point(std::chrono::duration_cast<std::chrono::steady_clock::duration>(time));
}

std::string DeviceSilent(Nanos waited)
{
    char text[80];
    std::snprintf(text, sizeof text, "The sound server did not answer within %.1f s", Seconds(waited));
    return text;
}

std::string Milliseconds(Nanos time)
{
    return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(time).count());
}

// A moment already gone when asked for is no beat: the sound plays at once.
BeepTime OnItsBeat(BeepTime at) { return at.Due() <= SteadyNow() ? AtOnce : at; }

} // namespace

// What the session's thread shares with the windows' threads.
struct SoundSession::State {
    enum class Stream { Closed, Opening, Open, Resting, Closing };
    struct Attempt {
        Nanos began{};
        bool atStartup = false; // answered by FinishOpen, not by the ErrorReport
        bool done = false;
        std::string error;
    };

    State(std::unique_ptr<SoundDevice> output, int sampleRate, int channels)
        : device(std::move(output)), mixer(sampleRate, channels, Nanos(0))
    {
    }

    std::unique_ptr<SoundDevice> device; // the session thread's alone
    VoiceMixer mixer;
    mutable std::mutex lock;
    std::condition_variable changed;
    Stream stream = Stream::Closed;
    bool openRequested = false;
    bool wanted = false;
    bool told = false; // a failure of this countdown has been told
    bool toldDelay = false;
    bool openFailed = false; // the last open, tried again while wanted
    Nanos failedAt{};
    bool takeBack = false; // a Silence for the device to carry out
    bool quit = false;
    bool finished = false;
    Nanos unwantedSince{};
    Attempt attempt;
    ErrorReport report;
    std::shared_ptr<const StartSound> startSound;
    std::optional<CountdownSchedule> schedule;
    struct LaidTick {
        Nanos due;
        TickSounds sounds;
    };
    std::vector<LaidTick> laid; // of the schedule, still to come or just gone
    // What the user adds to the delay the output reports.
    std::atomic<Nanos::rep> soundDelay{0};
    std::atomic<Nanos::rep> heardAfterAsk{0};

    // Each sound is given the output's whole delay before its tick.
    void SetLead() { mixer.SetLead(-Nanos(heardAfterAsk.load() + soundDelay.load())); }
    void RequestOpen(bool atStartup);
    void Want(bool wanted);
    TickSounds Playable(TickSounds sounds) const;
    // Lays the schedule's ticks that come within LayAhead of `now`.
    void LayDue(Nanos now);
    void Run();
    void Open(std::unique_lock<std::mutex>& held);
    void Close(std::unique_lock<std::mutex>& held);
    void Rest(std::unique_lock<std::mutex>& held);
    void Wake(std::unique_lock<std::mutex>& held);
    void Tell(std::unique_lock<std::mutex>& held, const std::string& error);
    void Report(std::unique_lock<std::mutex>& held, const std::string& text);
};

// The caller holds `lock`. A stream already open answers the attempt at once. During an Open under
// way, the fresh attempt receives that call's result.
void SoundSession::State::RequestOpen(bool atStartup)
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

void SoundSession::State::Want(bool wanting)
{
    if (wanting == wanted)
        return;
    wanted = wanting;
    if (wanting) {
        told = false; // each countdown tries the device again
        toldDelay = false;
        mixer.Reanchor();
        RequestOpen(false);
    } else {
        unwantedSince = SteadyNow();
    }
    changed.notify_all();
}

TickSounds SoundSession::State::Playable(TickSounds sounds) const
{
    sounds.startSound = sounds.startSound && startSound;
    return sounds;
}

void SoundSession::State::LayDue(Nanos now)
{
    std::erase_if(laid, [&](const LaidTick& tick) { return tick.due < now - TickInterval; });
    if (!schedule)
        return;
    for (int k = 0; k < schedule->Ticks(); ++k) {
        const Nanos due = schedule->DueOf(k);
        if (due > now + LayAhead)
            break;
        if (due <= now || std::any_of(laid.begin(), laid.end(), [&](const LaidTick& tick) { return tick.due == due; }))
            continue;
        const TickSounds sounds = Playable(schedule->SoundsOf(schedule->Count(k)));
        mixer.ScheduleTick(sounds, {schedule->beatStart, due - schedule->beatStart});
        laid.push_back({due, sounds});
    }
}

void SoundSession::State::Tell(std::unique_lock<std::mutex>& held, const std::string& error)
{
    if (!std::exchange(told, true))
        Report(held, error);
}

void SoundSession::State::Report(std::unique_lock<std::mutex>& held, const std::string& text)
{
    if (!report)
        return;
    const ErrorReport tell = report;
    held.unlock();
    tell(text);
    held.lock();
}

void SoundSession::State::Open(std::unique_lock<std::mutex>& held)
{
    openRequested = false;
    takeBack = false;
    stream = Stream::Opening;
    held.unlock();
    mixer.Clear();
    std::string error = device->Open(mixer);
    if (error.empty()) {
        heardAfterAsk.store(device->HeardAfterAsk().count());
        SetLead();
    }
    held.lock();
    stream = error.empty() ? Stream::Open : Stream::Closed;
    if (!wanted)
        unwantedSince = SteadyNow();
    attempt.done = true;
    attempt.error = error;
    openFailed = !error.empty();
    failedAt = SteadyNow();
    changed.notify_all();
    if (!error.empty() && !attempt.atStartup)
        Tell(held, std::string(OutputLost) + "\n" + error);
}

void SoundSession::State::Close(std::unique_lock<std::mutex>& held)
{
    stream = Stream::Closing;
    held.unlock();
    device->Close();
    mixer.Clear();
    held.lock();
    stream = Stream::Closed;
    changed.notify_all();
}

// Idle, the stream rests where the device can keep one at rest: a new
// stream's first sound is the one an output most often holds or loses.
void SoundSession::State::Rest(std::unique_lock<std::mutex>& held)
{
    held.unlock();
    const bool resting = device->Rest();
    held.lock();
    if (resting)
        stream = Stream::Resting;
    else
        Close(held);
}

void SoundSession::State::Wake(std::unique_lock<std::mutex>& held)
{
    takeBack = false;
    stream = Stream::Opening;
    held.unlock();
    const bool awake = device->Wake();
    held.lock();
    if (!awake) {
        // Opened afresh, which tells what failed.
        Close(held);
        return;
    }
    openRequested = false;
    stream = Stream::Open;
    attempt.done = true;
    changed.notify_all();
}

void SoundSession::State::Run()
{
    std::unique_lock held(lock);
    while (!quit) {
        if (wanted)
            LayDue(SteadyNow());
        if (mixer.TakeStartSoundMissed())
            Report(held, StartSoundMissed);
        if (openRequested && stream == Stream::Open) {
            openRequested = false;
            attempt.done = true;
            changed.notify_all();
            continue;
        }
        if (openRequested && stream == Stream::Closed) {
            Open(held);
            continue;
        }
        if (openRequested && stream == Stream::Resting) {
            Wake(held);
            continue;
        }
        if (stream == Stream::Resting) {
            // A server that went meanwhile is found before the next Start
            // needs it, seldom enough to keep the idle program quiet.
            if (changed.wait_until(held, SteadyPoint(SteadyNow() + CheckWhileResting)) == std::cv_status::timeout
                && !quit && !openRequested) {
                held.unlock();
                const bool there = device->Playing();
                held.lock();
                if (!there) {
                    // One new stream to rest, where the server came back
                    // already; told of nothing, and else left to the Start.
                    Close(held);
                    RequestOpen(true);
                }
            }
            continue;
        }
        if (stream == Stream::Closed && wanted && openFailed) {
            // The server may be back any moment: a restart takes a second.
            const Nanos retry = failedAt + RetryEvery;
            if (SteadyNow() >= retry)
                RequestOpen(false);
            else
                changed.wait_until(held, SteadyPoint(retry));
            continue;
        }
        if (stream != Stream::Open) {
            if (wanted)
                changed.wait_until(held, SteadyPoint(SteadyNow() + CheckWhileCounting));
            else
                changed.wait(held);
            continue;
        }
        if (std::exchange(takeBack, false)) {
            held.unlock();
            device->TakeBackSilenced();
            held.lock();
            continue;
        }
        held.unlock();
        const bool playing = device->Playing();
        held.lock();
        if (!playing) {
            // Lost: the server removed the stream, or the device went. A
            // countdown gets a new one on the default device at once.
            Close(held);
            if (wanted)
                RequestOpen(false);
            continue;
        }
        if (wanted && !toldDelay) {
            held.unlock();
            const Nanos delay = mixer.MixedAhead() + device->HeardAfterAsk() + Nanos(soundDelay.load());
            held.lock();
            if (delay > MaxDelay) {
                toldDelay = true;
                Report(held, TooLongDelay(delay));
            }
        }
        Nanos wake = SteadyNow() + (wanted ? CheckWhileCounting : CheckEvery);
        if (!wanted) {
            // A sound asked for keeps the stream a while longer: an idle
            // server may hold a new stream's first buffer for seconds.
            const Nanos closeAt = std::max(unwantedSince, mixer.LastSound()) + IdleClose;
            const Nanos now = SteadyNow();
            if (now >= closeAt && (!mixer.Sounding() || now >= closeAt + SoundingClose)) {
                Rest(held);
                continue;
            }
            if (now < closeAt)
                wake = std::min(wake, closeAt);
        }
        changed.wait_until(held, SteadyPoint(wake));
    }
    if (stream == Stream::Open || stream == Stream::Resting)
        Close(held);
    finished = true;
    changed.notify_all();
}

SoundSession::SoundSession(std::unique_ptr<SoundDevice> device, int sampleRate, int channels)
    : state_(std::make_shared<State>(std::move(device), sampleRate, channels))
{
    // The thread holds its own reference to the state, which therefore outlives the session if the
    // destructor detaches.
    thread_ = std::thread([state = state_] {
        state->Run();
        state->device->ThreadEnds();
    });
}

SoundSession::~SoundSession()
{
    // A server that does not let the stream go must not keep the program
    // from ending: the thread keeps what it shares, and the process ends
    // without it.
    bool finished = false;
    {
        std::unique_lock held(state_->lock);
        state_->quit = true;
        state_->changed.notify_all();
        finished = state_->changed.wait_for(held, ExitWait, [this] { return state_->finished; });
    }
    if (finished) {
        thread_.join();
    } else {
        thread_.detach();
        NoteThreadLeftBehind();
    }
}

namespace {
std::atomic<bool> leftBehind{false};
}

std::string SoundSession::TooLongDelay(Nanos delay)
{
    return "The sound output plays its sound " + Milliseconds(delay)
        + " ms after it is given; the countdown can give its sounds " + Milliseconds(MaxDelay)
        + " ms ahead at most, so they are not heard on their ticks.";
}

void SoundSession::NoteThreadLeftBehind() { leftBehind.store(true); }
bool SoundSession::ThreadsLeftBehind() { return leftBehind.load(); }

void SoundSession::BeginOpen()
{
    const std::lock_guard held(state_->lock);
    state_->RequestOpen(true);
}

// Needs BeginOpen first: the deadline counts from that call, so work done in between shortens the
// wait. A timeout does not cancel the opening, which may still succeed later.
std::string SoundSession::FinishOpen()
{
    std::unique_lock held(state_->lock);
    State::Attempt& attempt = state_->attempt;
    if (!state_->changed.wait_until(held, SteadyPoint(attempt.began + StartupWait), [&] { return attempt.done; }))
        return DeviceSilent(StartupWait);
    return attempt.error;
}

void SoundSession::SetStartSound(std::shared_ptr<const StartSound> sound)
{
    // The mixer gets its copy before the pointer is moved from, and before HasStartSound can
    // answer true.
    state_->mixer.SetStartSound(sound);
    const std::lock_guard held(state_->lock);
    state_->startSound = std::move(sound);
}

bool SoundSession::HasStartSound() const
{
    const std::lock_guard held(state_->lock);
    return state_->startSound != nullptr;
}

void SoundSession::SetStreamWanted(bool wanted)
{
    const std::lock_guard held(state_->lock);
    state_->Want(wanted);
}

void SoundSession::Give(const CountdownSchedule& schedule)
{
    TellSlowOpen();
    const Nanos now = SteadyNow();
    TickSounds next;
    {
        const std::lock_guard held(state_->lock);
        State& state = *state_;
        state.Want(true);
        // A tick laid already stays where the new schedule sounds it the same.
        std::erase_if(state.laid, [&](const State::LaidTick& tick) {
            if (tick.due <= now)
                return false;
            const Nanos along = tick.due - schedule.nextDue;
            const auto k = along / TickInterval;
            const bool same = along >= Nanos(0) && along % TickInterval == Nanos(0) && k < schedule.Ticks()
                && state.Playable(schedule.SoundsOf(schedule.Count(int(k)))) == tick.sounds;
            if (!same)
                state.mixer.WithdrawAt(tick.due);
            return !same;
        });
        state.schedule = schedule;
        state.LayDue(now);
        next = state.Playable(schedule.SoundsOf(schedule.next));
        state.changed.notify_all();
    }
    if (laidReport_)
        laidReport_(next);
}

void SoundSession::TakeBack()
{
    {
        const std::lock_guard held(state_->lock);
        state_->schedule.reset();
        state_->laid.clear();
        state_->mixer.Withdraw(Nanos::min(), SteadyNow());
        state_->Want(false);
    }
    if (laidReport_)
        laidReport_(std::nullopt);
}

void SoundSession::SetSoundDelay(Nanos delay)
{
    state_->soundDelay.store(delay.count());
    state_->SetLead();
}

void SoundSession::SetErrorReport(ErrorReport report)
{
    const std::lock_guard held(state_->lock);
    state_->report = std::move(report);
}

bool SoundSession::StreamOpen() const
{
    const std::lock_guard held(state_->lock);
    return state_->stream == State::Stream::Open;
}

// A device that has not answered by a countdown's first sounds is told of
// once; the countdown goes on without sound.
void SoundSession::TellSlowOpen()
{
    std::unique_lock held(state_->lock);
    const State::Attempt& attempt = state_->attempt;
    // An attempt made at startup is left to FinishOpen. Telling here uses up the countdown's one
    // report, so a later failure of the same opening stays quiet.
    if (!attempt.done && !attempt.atStartup && SteadyNow() - attempt.began > OpenWait)
        state_->Tell(held, DeviceSilent(OpenWait));
}

void SoundSession::LayTick(const TickSounds& sounds, BeepTime at)
{
    TellSlowOpen();
    TickSounds played = sounds;
    played.startSound = sounds.startSound && HasStartSound();
    // Withdrawn before the new tick is scheduled, from one interval before its due time: for a
    // tick due at 10 s and an interval of 1 s, from 9 s.
    state_->mixer.Withdraw(at.Due() - TickInterval, SteadyNow());
    state_->mixer.ScheduleTick(played, at);
    // The report gets what was really laid, with the start sound taken out if none is set.
    if (laidReport_)
        laidReport_(played);
}

void SoundSession::Withdraw()
{
    // The earliest time there is, so no sound is too early to be covered.
    state_->mixer.Withdraw(Nanos::min(), SteadyNow());
    if (laidReport_)
        laidReport_(std::nullopt);
}

bool SoundSession::Silence()
{
    const bool silenced = state_->mixer.Silence();
    if (silenced) {
        const std::lock_guard held(state_->lock);
        state_->takeBack = true;
        state_->changed.notify_all();
    }
    if (laidReport_)
        laidReport_(std::nullopt);
    return silenced;
}

void SoundSession::SimpleBeep(BeepTime at)
{
    TellSlowOpen();
    state_->mixer.Schedule(Beep::Simple, OnItsBeat(at));
}

void SoundSession::DefaultBeep(BeepTime at)
{
    TellSlowOpen();
    state_->mixer.Schedule(Beep::Default, OnItsBeat(at));
}

void SoundSession::PlayStartSound(BeepTime at)
{
    TellSlowOpen();
    state_->mixer.ScheduleStartSound(OnItsBeat(at));
}

bool SoundSession::StartSoundPlaying() const { return state_->mixer.StartSoundPlaying(); }

// Only the pointer is stored, so the observer must live until it is replaced and the audio thread
// is done with it.
void SoundSession::SetMixObserver(MixObserver* observer) { state_->mixer.observer.store(observer); }

} // namespace lumarek
