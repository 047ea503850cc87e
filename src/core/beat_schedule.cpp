// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "beat_schedule.h"

#include <utility>

namespace lumarek {

void BeatSchedule::Start(Nanos now)
{
    active_ = true;
    held_ = false;
    start_ = now;
    due_ = now + TickInterval;
}

void BeatSchedule::Stop()
{
    active_ = false;
    held_ = false;
}

BeatSchedule::Arrival BeatSchedule::Arrive(Nanos now)
{
    if (!active_ || now < due_)
        return Arrival::Wait;
    // due_ is left alone, so the Arrive that follows EndDelivery still finds this tick due.
    if (delivering_) {
        held_ = true;
        return Arrival::Held;
    }
    came_ = now;
    // A tick due at 1000 ms that comes at 2300 ms belongs to the beat at 2000, and the next is due
    // at 2500.
    delivered_ = BeatPassed(due_, now);
    due_ = delivered_ + TickInterval;
    return Arrival::Deliver;
}

bool BeatSchedule::EndDelivery()
{
    delivering_ = false;
    return std::exchange(held_, false) && active_;
}

} // namespace lumarek
