// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "heard_beat.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>

// Reads the whole raw recording into memory and scans its first channel once, opening an onset
// when a loud sample follows enough quiet and stretching that onset at each later loud one.
std::vector<Onset> RecordedOnsets(const std::string& rawFile, double framesPerSecond)
{
    const auto quiet = std::int64_t(framesPerSecond / 20);
    std::ifstream file(rawFile, std::ios::binary);
    std::vector<Onset> onsets;
    if (!file)
        return onsets;
    const std::vector<char> raw{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const auto* samples = reinterpret_cast<const std::int16_t*>(raw.data());
    const auto frames = std::int64_t(raw.size() / 4);
    const int threshold = 1000;
    // Far enough back that a loud frame 0 opens an onset: at 48000 frames a second quiet is 2400,
    // and 0 + 4800 exceeds it.
    std::int64_t lastLoud = -2 * quiet;
    for (std::int64_t i = 0; i < frames; ++i) {
        if (std::abs(int(samples[2 * i])) > threshold) {
            if (i - lastLoud > quiet)
                onsets.push_back({double(i) / framesPerSecond, 0});
            lastLoud = i;
            onsets.back().length = double(i) / framesPerSecond - onsets.back().at;
        }
    }
    return onsets;
}
