// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include <chrono>
#include <cstdint>

namespace lumarek {

using Nanos = std::int64_t; // steady-clock time

inline Nanos SteadyNow()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

constexpr Nanos TickInterval = 500'000'000;

// The place on the beat of a tick that was due at `due` and came at `now`:
// a late tick belongs to the last beat it has passed, so that the beats it
// slept through are dropped rather than made up in a burst.
constexpr Nanos BeatPassed(Nanos due, Nanos now)
{
    return now <= due ? due : due + (now - due) / TickInterval * TickInterval;
}

} // namespace lumarek
