// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "support/heard_beat.h"

#include <vector>

namespace bench {

// The tick (1 to `ticks`, the last the release's) each of a countdown's
// heard sounds, in order, was meant for: by the countdown's schedule, not by
// the nearest tick, so that a sound heard a beat or more off its tick is
// read as that far off. The start sound, the one long sound, is the last
// tick's; without it the first sound heard is the first tick's. Each other
// sound lies as many beats from it as the time between them says.
std::vector<int> PairWithTicks(const std::vector<Onset>& onsets, int ticks);

} // namespace bench
