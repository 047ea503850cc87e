// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "beat_clock.h"
#include "tick.h"

namespace lumarek {

// What one tick sounds like: its simple beep, a default beep for each lamp it
// lights, and on the release tick the start sound.
struct TickSounds {
    int defaultBeeps = 0;
    bool startSound = false;
    bool operator==(const TickSounds&) const = default;
};

// The countdown's sounds from its next tick to the release: nothing about a
// tick is unknown before it comes, so the sound can lay each one as far
// ahead as its output needs, whatever holds up the window.
struct CountdownSchedule {
    Nanos beatStart{}; // the beat's grid
    Nanos nextDue{};   // when the tick showing `next` comes
    TickNumber next = 0;
    TickNumber lampTimes[LampCount] = {};
    TickNumber release = 0;

    // The ticks from `next` to the release, in steps of 8-bit counts.
    int Ticks() const { return TickNumber(release - next) + 1; }
    TickNumber Count(int k) const { return TickNumber(next + k); }
    Nanos DueOf(int k) const { return nextDue + k * TickInterval; }
    TickSounds SoundsOf(TickNumber count) const
    {
        TickSounds sounds;
        for (TickNumber lamp : lampTimes)
            sounds.defaultBeeps += count == lamp;
        sounds.startSound = count == release;
        return sounds;
    }
};

// What the countdown asks of the sound itself, whichever window shows it.
class CountdownSound {
public:
    virtual ~CountdownSound() = default;
    // Start, a resume, a changed lamp tick: the sounds to come, in place of
    // any given before. A stream is wanted from now on. Never waits.
    virtual void Give(const CountdownSchedule& schedule) = 0;
    // Stop, Pauza, the release: nothing given for a time still ahead is
    // heard, and the output may rest.
    virtual void TakeBack() = 0;
    // Stop and Pauza: nothing more is heard than the output can no longer
    // give back. False where that includes the release's start sound: the
    // start signal has been given.
    virtual bool Silence() = 0;
};

} // namespace lumarek
