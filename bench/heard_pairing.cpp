// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "heard_pairing.h"

#include <cmath>

namespace bench {

// Numbers a countdown's heard sounds by their rounded distance from one anchor sound, the long one
// if present; no sounds give no numbers.
std::vector<int> PairWithTicks(const std::vector<Onset>& onsets, int ticks)
{
    constexpr double Interval = 0.5;
    constexpr double StartSoundLonger = 0.5; // than any beep, seconds
    std::vector<int> k(onsets.size(), 0);
    std::size_t anchor = 0;
    int anchorTick = 1;
    for (std::size_t i = 0; i < onsets.size(); ++i)
        if (onsets[i].length > StartSoundLonger) {
            anchor = i;
            anchorTick = ticks;
            break;
        }
    // With the long sound at 5.00 s as tick 10, one at 3.98 s gives lround(-2.04) = -2: tick 8.
    for (std::size_t i = 0; i < onsets.size(); ++i)
        k[i] = anchorTick + int(std::lround((onsets[i].at - onsets[anchor].at) / Interval));
    return k;
}

} // namespace bench
