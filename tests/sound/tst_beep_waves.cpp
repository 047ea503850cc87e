// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "sound/beep_waves.h"

#include <doctest/doctest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace lumarek;

namespace {

// Waves are built and measured at this one rate, so Pitch gives hertz.
constexpr int Rate = 44100;

// Frequency from the zero crossings of the loudest half of the wave.
double Pitch(const std::vector<float>& wave)
{
    int crossings = 0;
    const std::size_t end = wave.size() / 2;
    for (std::size_t i = 1; i < end; ++i)
        if ((wave[i - 1] < 0) != (wave[i] < 0))
            ++crossings;
    // A cycle crosses zero twice: 88 crossings in 2205 samples (0.05 s) are 44 cycles, so 880 Hz.
    return crossings / 2.0 / (double(end) / Rate);
}

} // namespace

TEST_CASE("the two beeps are short, clean and distinct")
{
    const auto simple = SimpleBeepWave(Rate);
    const auto chime = DefaultBeepWave(Rate);
    for (const auto* wave : {&simple, &chime}) {
        // Ends the case on an empty wave, which has no front() or back() to read below.
        REQUIRE(!wave->empty());
        CHECK_MESSAGE(wave->size() < Rate / 4, "a beep must be over well before the next tick");
        CHECK(std::abs(wave->front()) < 0.01f); // no clicks
        CHECK(std::abs(wave->back()) < 0.01f);
        float peak = 0;
        for (float v : *wave)
            peak = std::max(peak, std::abs(v));
        // Compared exactly: the loudest sample must sit at full scale, so 0.9999 fails as surely
        // as 1.1.
        CHECK(peak == 1.0f);
    }
    const double simplePitch = Pitch(simple), chimePitch = Pitch(chime);
    CAPTURE(simplePitch);
    CAPTURE(chimePitch);
    CHECK(simplePitch > 800);
    CHECK(simplePitch < 960);
    // Relative to the other beep: at 880 Hz for the simple one, the chime must exceed 1144 Hz.
    CHECK(chimePitch > 1.3 * simplePitch);
    CHECK(chime.size() > 2 * simple.size());
}
