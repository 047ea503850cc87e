// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace bench {

// The held series holds the window's thread from 0.3 s after the second
// tick of every five (counted from 1) across the third, which comes that
// much late by design (bench/win/win_bench.cpp holds the same ticks).
inline constexpr std::size_t HoldEvery = 5;
inline constexpr std::size_t HoldAfterTick = 2;
inline bool HeldBefore(std::size_t tick) { return tick % HoldEvery == (HoldAfterTick + 1) % HoldEvery; }

// How far off a countdown's beat its end lies: the error of its last tick,
// ms; of a held countdown, of its last tick that no hold made late.
inline std::optional<double> DriftAtEnd(const std::vector<double>& tickErrors, bool held)
{
    for (std::size_t tick = tickErrors.size(); tick > 0; --tick)
        if (!held || !HeldBefore(tick))
            return tickErrors[tick - 1];
    return std::nullopt;
}

} // namespace bench
