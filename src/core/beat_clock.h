// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include <chrono>

namespace lumarek {

// A time on the steady clock (since its epoch), or a span between two.
using Nanos = std::chrono::nanoseconds;

inline Nanos SteadyNow()
{
    return std::chrono::duration_cast<Nanos>(std::chrono::steady_clock::now().time_since_epoch());
}

// Seconds as a floating number, for the arithmetic of rates.
constexpr double Seconds(Nanos span) { return std::chrono::duration<double>(span).count(); }

constexpr Nanos TickInterval = std::chrono::milliseconds(500);

// The place on the beat of a tick that was due at `due` and came at `now`:
// a late tick belongs to the last beat it has passed, so that the beats it
// slept through are dropped rather than made up in a burst.
constexpr Nanos BeatPassed(Nanos due, Nanos now)
{
    return now <= due ? due : due + (now - due) / TickInterval * TickInterval;
}

} // namespace lumarek
