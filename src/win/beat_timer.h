// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "core/beat_schedule.h"

#include <windows.h>

#include <functional>
#include <mutex>
#include <thread>

// The window's Timer on Windows. A thread of its own waits on a waitable
// timer for the next beat and posts TickMessage to the window, so that ticks
// reach it inside the loop of a message box or of the About window too. The
// thread never posts a second tick before the window has taken the first: a
// busy window gets one late tick, not a burst. The rules of the beat are
// BeatSchedule's; between countdowns the thread sleeps without a time limit.
class BeatTimer {
public:
    static constexpr UINT TickMessage = WM_APP + 1;

    // A high-resolution waitable timer where the system has one (Windows 10
    // 1803 on), else a plain one with the system's timer at 1 ms while a beat runs.
    enum class Clock { HighResolution, Coarse };

    BeatTimer(HWND window, std::function<void()> onTick, Clock clock = Clock::HighResolution);
    ~BeatTimer();
    BeatTimer(const BeatTimer&) = delete;
    BeatTimer& operator=(const BeatTimer&) = delete;

    void start(); // the first tick is one interval from now
    void stop();
    bool isActive() const { return schedule_.Active(); }
    Clock clock() const { return clock_; }

    // The window procedure hands TickMessage's wParam here.
    void TickArrived(WPARAM generation);

    const lumarek::BeatSchedule& Schedule() const { return schedule_; }

    // The window's thread runs the handlers of the ticks: ahead of busy
    // programs, it takes them without waiting for their time slices.
    static void RaiseThreadPriority();

private:
    void Arm(lumarek::Nanos due);
    void Run();
    void SetFineSystemTimer(bool fine);

    HWND window_;
    std::function<void()> onTick_;
    Clock clock_;
    HANDLE timer_ = nullptr;
    HANDLE wake_ = nullptr;
    lumarek::BeatSchedule schedule_; // the window's thread only
    bool fineSystemTimer_ = false;

    std::mutex mutex_; // guards what the thread reads
    bool quit_ = false;
    bool armed_ = false;
    lumarek::Nanos due_{0};
    WPARAM generation_ = 0;

    std::thread thread_;
};
