// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

// A countdown as one line, "20:L1+ 22:L2+ 24:L3+ 26:L4+ 28:L5+ 30:S", from
// what a window (or the core's recorder) showed after each tick and what was
// laid ahead to be heard on it. Plain C++, for both builds.

#include "core/window_ops.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace lumarek::testing {

struct TickSeen {
    std::string counter;             // the counter's text after the tick
    std::array<bool, 5> lit{};       // the lamps lit after it
    bool timer = false;              // the timer on after it
    std::optional<TickSounds> heard; // laid for it by the tick before (or by Start)
};

// For each tick that did more than blink and beep, "<counter>:" and what it
// showed with what was heard on it: Ln lamp n lit, + its default beep, S
// the start sound with the release (the timer going off). A sound without
// what it goes with stands alone (a "+" without a lamp, "s" a start sound
// without a release, "R" a release without the sound), and "!" marks a tick
// that had nothing laid. A lamp that lights and goes dark on one tick is
// never seen: its "+" stands alone.
inline std::string Timeline(const std::vector<TickSeen>& ticks, std::array<bool, 5> litBefore = {})
{
    std::string line;
    for (const TickSeen& tick : ticks) {
        int beeps = tick.heard ? tick.heard->defaultBeeps : 0;
        std::string did = tick.heard ? "" : "!";
        for (std::size_t lamp = 0; lamp < 5; ++lamp) {
            if (tick.lit[lamp] && !litBefore[lamp]) {
                did += "L" + std::to_string(lamp + 1);
                if (beeps > 0 && beeps--)
                    did += "+";
            }
        }
        did += std::string(std::size_t(beeps), '+');
        const bool released = !tick.timer, startSound = tick.heard && tick.heard->startSound;
        if (released || startSound)
            did += released && startSound ? "S" : released ? "R" : "s";
        if (!did.empty())
            line += (line.empty() ? "" : " ") + tick.counter + ":" + did;
        litBefore = tick.lit;
    }
    return line;
}

// Whole countdowns: the delays set, Start, and the ticks to the end, for
// the core and for both windows.
struct TimelineRow {
    const char* name;
    int lightDelay, time1;
    unsigned r;
    const char* timeline;
    int releaseTime;
};

inline const TimelineRow TimelineRows[] = {
    {"defaults, r 0", 2, 20, 0, "20:L1+ 22:L2+ 24:L3+ 26:L4+ 28:L5+ 30:S", 30},
    {"defaults, r 9", 2, 20, 9, "20:L1+ 22:L2+ 24:L3+ 26:L4+ 28:L5+ 39:S", 39},
    {"lamps together", 0, 20, 4, "20:L1+L2+L3+L4+L5+ 24:S", 24},
    {"first lamp on first tick", 2, 0, 0, "0:L1+ 2:L2+ 4:L3+ 6:L4+ 8:L5+ 10:S", 10},
    // Lit and dark again within the tick: heard, never seen.
    {"lamps and release on one tick", 0, 20, 0, "20:+++++S", 20},
    {"wrap 250/3, r 0", 3, 250, 0, "0:L3+ 3:L4+ 6:L5+ 9:S", 9},
    {"wrap 250/3, r 9", 3, 250, 9, "0:L3+ 3:L4+ 6:L5+ 18:S", 18},
    {"delay 255 wraps below the first lamp", 255, 0, 0, "0:L1+ 251:S", 251},
    {"everything 0", 0, 0, 0, "0:+++++S", 0},
};

} // namespace lumarek::testing
