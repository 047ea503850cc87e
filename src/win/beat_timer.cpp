// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "beat_timer.h"

#include <mmsystem.h>

#include <stdexcept>
#include <utility>

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

using namespace lumarek;

namespace {

// How long before a tick the timer wakes the thread.
constexpr Nanos WakeEarly = std::chrono::microseconds(1500);

} // namespace

BeatTimer::BeatTimer(HWND window, std::function<void()> onTick, Clock clock)
    : window_(window), onTick_(std::move(onTick)), clock_(clock)
{
    if (clock_ == Clock::HighResolution) {
        timer_ = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
        if (!timer_)
            clock_ = Clock::Coarse; // older than Windows 10 1803
    }
    if (!timer_)
        timer_ = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
    wake_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!timer_ || !wake_)
        throw std::runtime_error("Cannot create the timer");
    thread_ = std::thread([this] { Run(); });
}

BeatTimer::~BeatTimer()
{
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    SetEvent(wake_);
    thread_.join();
    SetFineSystemTimer(false);
    CloseHandle(wake_);
    CloseHandle(timer_);
}

void BeatTimer::RaiseThreadPriority() { SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST); }

void BeatTimer::start()
{
    schedule_.Start(SteadyNow());
    {
        std::lock_guard lock(mutex_);
        ++generation_; // ticks of the beat before are dropped
    }
    SetFineSystemTimer(true);
    Arm(schedule_.Due());
}

void BeatTimer::stop()
{
    schedule_.Stop();
    {
        std::lock_guard lock(mutex_);
        ++generation_;
        armed_ = false;
    }
    SetEvent(wake_);
    SetFineSystemTimer(false);
}

void BeatTimer::SetFineSystemTimer(bool fine)
{
    if (clock_ != Clock::Coarse || fine == fineSystemTimer_)
        return;
    fineSystemTimer_ = fine;
    if (fine)
        timeBeginPeriod(1);
    else
        timeEndPeriod(1);
}

void BeatTimer::Arm(Nanos due)
{
    {
        std::lock_guard lock(mutex_);
        armed_ = true;
        due_ = due;
    }
    SetEvent(wake_);
}

void BeatTimer::TickArrived(WPARAM generation)
{
    {
        std::lock_guard lock(mutex_);
        if (generation != generation_)
            return; // posted before the last start or stop
    }
    switch (schedule_.Arrive(SteadyNow())) {
    case BeatSchedule::Arrival::Wait:
        if (schedule_.Active())
            Arm(schedule_.Due());
        return;
    case BeatSchedule::Arrival::Held: return;
    case BeatSchedule::Arrival::Deliver: break;
    }
    // Armed before the handler runs, which may stop or restart the timer.
    Arm(schedule_.Due());
    schedule_.BeginDelivery();
    const struct Delivered {
        BeatTimer& timer;
        ~Delivered()
        {
            if (timer.schedule_.EndDelivery()) {
                std::lock_guard lock(timer.mutex_);
                PostMessageW(timer.window_, TickMessage, timer.generation_, 0);
            }
        }
    } delivered{*this};
    onTick_();
}

void BeatTimer::Run()
{
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
    const HANDLE handles[2] = {wake_, timer_};
    for (;;) {
        bool armed;
        Nanos due;
        WPARAM generation;
        {
            std::lock_guard lock(mutex_);
            if (quit_)
                return;
            armed = armed_;
            due = due_;
            generation = generation_;
        }
        if (!armed) {
            WaitForSingleObject(wake_, INFINITE);
            continue;
        }
        // Each wait is worked out afresh from the beat on the steady clock,
        // so neither waits nor changes of the system's clock add up. The
        // timer wakes a little early, as the Linux timer does: its wake-up
        // comes up to a millisecond late on a busy machine (and under Wine);
        // the last stretch is spun on the steady clock. Not yielded: a
        // yield hands a busy machine's other threads the rest of their slice.
        if (const Nanos wait = due - WakeEarly - SteadyNow(); wait > Nanos(0)) {
            LARGE_INTEGER relative;
            relative.QuadPart = -((wait.count() + 99) / 100);
            SetWaitableTimer(timer_, &relative, 0, nullptr, nullptr, FALSE);
            if (WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_OBJECT_0) {
                CancelWaitableTimer(timer_);
                continue; // started, stopped or re-armed: look again
            }
            if (due - SteadyNow() > WakeEarly)
                continue;
        }
        while (SteadyNow() < due)
            YieldProcessor();
        std::lock_guard lock(mutex_);
        if (quit_ || !armed_ || generation_ != generation || due_ != due)
            continue;
        armed_ = false; // until the window has taken this one
        PostMessageW(window_, TickMessage, generation, 0);
    }
}
