// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "heard_pairing.h"

#include <doctest/doctest.h>

#include <string>
#include <vector>

using bench::PairWithTicks;

namespace {

// A countdown of `ticks` beeps a beat apart, the last the start sound, each
// heard `late` seconds after its tick; `lost` of the first never heard.
std::vector<Onset> Heard(int ticks, double late, int lost = 0, bool startSound = true)
{
    std::vector<Onset> onsets;
    for (int k = 1 + lost; k <= ticks; ++k)
        onsets.push_back({k * 0.5 + late, k == ticks && startSound ? 1.4 : 0.03});
    return onsets;
}

std::vector<int> Ticks(int from, int to)
{
    std::vector<int> k;
    for (int t = from; t <= to; ++t)
        k.push_back(t);
    return k;
}

} // namespace

TEST_CASE("each heard sound is paired with the tick it was meant for, however far off it was heard")
{
    struct Row {
        std::string name;
        std::vector<Onset> heard;
        std::vector<int> ticks;
    };
    const Row rows[] = {
        {"on its tick", Heard(10, 0.0003), Ticks(1, 10)},
        {"a few ms early", Heard(10, -0.004), Ticks(1, 10)},
        // A delay nobody told the program of: read as 250 ms late, not as a
        // beat early or late.
        {"half a beat late", Heard(10, 0.25), Ticks(1, 10)},
        // A tunnel's whole delay: nearest, each would be the next tick's, 35 ms early.
        {"465 ms late", Heard(10, 0.465), Ticks(1, 10)},
        {"more than a beat late", Heard(10, 0.73), Ticks(1, 10)},
        {"the first two lost, 465 ms late", Heard(10, 0.465, 2), Ticks(3, 10)},
        {"no start sound heard", Heard(10, 0.465, 0, false), Ticks(1, 10)},
    };
    for (const Row& row : rows) {
        CAPTURE(row.name);
        CHECK(PairWithTicks(row.heard, 10) == row.ticks);
    }
}

TEST_CASE("a beep missing in the middle leaves its tick out")
{
    std::vector<Onset> heard = Heard(8, 0.465);
    heard.erase(heard.begin() + 3); // tick 4's
    CHECK(PairWithTicks(heard, 8) == std::vector<int>{1, 2, 3, 5, 6, 7, 8});
}
