// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "beat_timer.h"

#include <QTimer>

#ifdef __linux__
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

using namespace lumarek;

namespace {

// How long before a tick the Qt timer wakes us: its rounding, and a little
// for a busy machine. Windows sleeps in 15.6 ms steps, and Qt's precise
// timers there are the system's millisecond timers: those tick by themselves.
#ifdef _WIN32
constexpr Nanos WakeEarly{0};
#else
constexpr Nanos WakeEarly = std::chrono::microseconds(1500);
#endif

} // namespace

BeatTimer::BeatTimer(QObject* parent) : QObject(parent), wake_(new QTimer(this))
{
    wake_->setObjectName(QStringLiteral("BeatWake"));
    wake_->setTimerType(Qt::PreciseTimer);
    wake_->setSingleShot(true);
    connect(wake_, &QTimer::timeout, this, &BeatTimer::WakeUp);
}

void BeatTimer::RaiseThreadPriority()
{
#ifdef __linux__
    setpriority(PRIO_PROCESS, id_t(gettid()), -10); // not allowed is fine: the beat keeps its place anyway
#endif
}

void BeatTimer::start()
{
    active_ = true;
    missed_ = false;
    start_ = SteadyNow();
    due_ = start_ + TickInterval;
    Arm();
}

void BeatTimer::stop()
{
    active_ = false;
    missed_ = false;
    wake_->stop();
}

void BeatTimer::Arm()
{
    const Nanos wait = due_ - WakeEarly - SteadyNow();
    wake_->start(int(std::max<Nanos>(Nanos(0), wait) / std::chrono::milliseconds(1)));
}

void BeatTimer::WakeUp()
{
    if (delivering_) {
        // A loop run by the last tick's handler, a message box's say: as with
        // Qt's timers, no tick comes inside it; the tick comes, late, after it.
        missed_ = true;
        return;
    }
    if (due_ - SteadyNow() > 2 * WakeEarly + std::chrono::milliseconds(1)) { // woken ahead of time: wait on, not asleep here
        Arm();
        return;
    }
    if (WakeEarly > Nanos(0))
        std::this_thread::sleep_until(std::chrono::steady_clock::time_point(due_));
    came_ = SteadyNow();
    delivered_ = BeatPassed(due_, came_);
    // Armed before the handler runs, which may stop or restart the timer.
    due_ = delivered_ + TickInterval;
    Arm();
    delivering_ = true;
    const struct Delivered {
        BeatTimer& timer;
        ~Delivered()
        {
            timer.delivering_ = false;
            if (std::exchange(timer.missed_, false) && timer.active_)
                timer.wake_->start(0);
        }
    } delivered{*this};
    emit timeout();
}
