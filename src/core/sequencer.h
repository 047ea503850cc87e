// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "countdown_sound.h"
#include "release_draw.h"
#include "tick.h"
#include "window_ops.h"

#include <string>

namespace lumarek {

// The countdown: on each 500 ms tick it blinks the LED, shows the counter and
// beeps, lights the lamps at their ticks and, on the release tick, plays the
// start sound and darkens them all. It knows the window only as WindowOps.
// Nothing about a tick is unknown before it comes, so the sound is given the
// whole schedule (at Start, at a resume, when the lamp ticks move, and again
// at each tick, in case the timer dropped a beat) and lays each sound on its
// beat whatever holds up the window; the tick itself only changes what is
// shown. A Stop or Pauza asks the sound to be silent; where the release's
// start sound is already beyond taking back, the start signal has been
// given, and the countdown ends in its release.
class Sequencer {
public:
    Sequencer(WindowOps& window, DigitSource drawDigit, CountdownSound* sound = nullptr);

    TickNumber ImpulseCount = 0;
    TickNumber Time1 = 0;
    TickNumber Time2 = 0;
    TickNumber Time3 = 0;
    TickNumber Time4 = 0;
    TickNumber Time5 = 0;
    TickNumber ReleaseTime = 0;
    TickNumber LightDelay = 0;
    bool Running = false;

    void AllLightsOff();
    void CalcLightTimes();
    void StartCounting();
    void StopCounting();
    // Halts or resumes a running countdown; with none running it does nothing,
    // so that the timer never runs without a countdown to end it.
    void PauseCounting();

    // The handlers of Start/Stop, Pauza (PauseCounting itself) and the timer.
    void StartStop();
    void Tick();

    TickNumber LampTime(int lamp) const; // lamp 1..5

private:
    void GiveSchedule();
    // Stop and Pauza: true where the release was heard all the same.
    bool SilenceReleased();

    WindowOps& window_;
    DigitSource drawDigit_;
    CountdownSound* sound_;
};

} // namespace lumarek
