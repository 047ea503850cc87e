// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "beep_waves.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lumarek {

namespace {

void NormalisePeak(std::vector<float>& wave)
{
    float peak = 0;
    for (float v : wave)
        peak = std::max(peak, std::abs(v));
    if (peak > 0)
        for (float& v : wave)
            v /= peak;
}

// Raised-cosine edges keep the onset and the end free of clicks.
float Edge(double t, double length, double attack, double release)
{
    const auto ramp = [](double x) { return 0.5 - 0.5 * std::cos(std::numbers::pi * std::clamp(x, 0.0, 1.0)); };
    return float(ramp(t / attack) * ramp((length - t) / release));
}

// `length` seconds of `sample(t)`, scaled to a peak of one.
template <class Sample>
std::vector<float> Synthesise(int sampleRate, double length, Sample sample)
{
    std::vector<float> wave(std::size_t(length * sampleRate));
    for (std::size_t i = 0; i < wave.size(); ++i)
        wave[i] = sample(double(i) / sampleRate);
    NormalisePeak(wave);
    return wave;
}

} // namespace

// A short, dry tick at 880 Hz: the beat.
std::vector<float> SimpleBeepWave(int sampleRate)
{
    constexpr double length = 0.070;
    return Synthesise(sampleRate, length, [](double t) {
        const double w = 2 * std::numbers::pi * 880.0 * t;
        return float(std::sin(w) + 0.2 * std::sin(3 * w)) * Edge(t, length, 0.003, 0.015);
    });
}

// A higher, ringing chime that decays: a lamp has lit.
std::vector<float> DefaultBeepWave(int sampleRate)
{
    constexpr double length = 0.220;
    return Synthesise(sampleRate, length, [](double t) {
        const double w = 2 * std::numbers::pi * 1318.5 * t;
        const double chime = std::sin(w) + 0.5 * std::sin(1.5 * w) + 0.15 * std::sin(3 * w);
        return float(chime * std::exp(-t / 0.070)) * Edge(t, length, 0.002, 0.020);
    });
}

} // namespace lumarek
