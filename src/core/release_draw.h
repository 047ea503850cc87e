// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include <cstdint>
#include <functional>
#include <random>

namespace lumarek {

// Draws r, the random part of the release tick: 0..9, uniformly.
using DigitSource = std::function<unsigned()>;

class ClockSeededDigits {
public:
    explicit ClockSeededDigits(std::uint32_t seed) : engine_(seed) {}
    unsigned operator()() { return digit_(engine_); }

private:
    std::mt19937 engine_;
    std::uniform_int_distribution<unsigned> digit_{0, 9};
};

// Milliseconds since midnight, UTC: the seed the program starts with.
std::uint32_t UtcTimeOfDayMs();

} // namespace lumarek
