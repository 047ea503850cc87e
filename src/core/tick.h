// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include <cstdint>

namespace lumarek {

// Ticks of 500 ms, counted in 8 bits: every sum wraps modulo 256.
using TickNumber = std::uint8_t;

// A window colour value: red in the low byte, then green, then blue.
using Colour = std::uint32_t;

constexpr Colour Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return Colour(r) | Colour(g) << 8 | Colour(b) << 16;
}
constexpr std::uint8_t RedOf(Colour c) { return c & 0xFF; }
constexpr std::uint8_t GreenOf(Colour c) { return (c >> 8) & 0xFF; }
constexpr std::uint8_t BlueOf(Colour c) { return (c >> 16) & 0xFF; }

constexpr Colour BrightYellow = Rgb(255, 255, 0);
constexpr Colour DimYellow = Rgb(119, 119, 0);
constexpr Colour White = Rgb(255, 255, 255);

constexpr int LampCount = 5;

} // namespace lumarek
