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

using namespace lumarek;

namespace {

// How long before a tick the Qt timer wakes us: its rounding, and a little
// for a busy machine.
constexpr Nanos WakeEarly = std::chrono::microseconds(1500);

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
    schedule_.Start(SteadyNow());
    Arm();
}

void BeatTimer::stop()
{
    schedule_.Stop();
    wake_->stop();
}

void BeatTimer::Arm()
{
    if (!schedule_.Active())
        return;
    const Nanos wait = schedule_.Due() - WakeEarly - SteadyNow();
    wake_->start(int(std::max(Nanos(0), wait) / std::chrono::milliseconds(1)));
}

void BeatTimer::WakeUp()
{
    if (schedule_.Due() - SteadyNow() > 2 * WakeEarly + std::chrono::milliseconds(1)) { // woken ahead of time
        Arm();
        return;
    }
    if (WakeEarly > Nanos(0)) // the last stretch, on the steady clock
        std::this_thread::sleep_until(std::chrono::steady_clock::time_point(schedule_.Due()));
    switch (schedule_.Arrive(SteadyNow())) {
    case BeatSchedule::Arrival::Wait: Arm(); return;
    case BeatSchedule::Arrival::Held: return; // comes, late, once the handler's own loop is over
    case BeatSchedule::Arrival::Deliver: break;
    }
    Arm(); // before the handler, which may stop or restart the timer
    schedule_.BeginDelivery();
    emit timeout();
    if (schedule_.EndDelivery())
        wake_->start(0);
}
