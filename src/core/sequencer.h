// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "countdown_sound.h"
#include "release_draw.h"
#include "tick.h"
#include "window_ops.h"

#include <array>
#include <cstddef>
#include <string>

namespace lumarek {

// Paused, a countdown keeps its count and its lamps and waits for Pauza.
enum class CountdownPhase { Idle, Running, Paused };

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
//
// Its phase, its counters and the LED's blink are its own, changed only by
// its verbs: the window shows what it is told and is asked nothing back.
class Sequencer {
public:
    Sequencer(WindowOps& window, DigitSource drawDigit, CountdownSound* sound = nullptr);

    CountdownPhase Phase() const { return phase_; }
    // A countdown under way, paused or not: Start/Stop reads "&Stop".
    bool Running() const { return phase_ != CountdownPhase::Idle; }
    TickNumber ImpulseCount() const { return impulseCount_; }
    TickNumber Time1() const { return time_[0]; }
    TickNumber Time2() const { return time_[1]; }
    TickNumber Time3() const { return time_[2]; }
    TickNumber Time4() const { return time_[3]; }
    TickNumber Time5() const { return time_[4]; }
    TickNumber LampTime(int lamp) const { return time_[std::size_t(lamp - 1)]; } // lamp 1..5
    TickNumber ReleaseTime() const { return releaseTime_; }
    TickNumber LightDelay() const { return lightDelay_; }

    // The delay fields' values as they are taken over. A new light delay
    // moves the lamps only with the next Time1 or Start; a new Time1 moves
    // them at once.
    void TakeLightDelay(TickNumber delay) { lightDelay_ = delay; }
    void TakeTime1(TickNumber time1);

    // The LED bright, as start-up shows it; the next tick dims it.
    void ResetLed();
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

private:
    void GiveSchedule();
    // Stop and Pauza: true where the release was heard all the same.
    bool SilenceReleased();

    WindowOps& window_;
    DigitSource drawDigit_;
    CountdownSound* sound_;
    CountdownPhase phase_ = CountdownPhase::Idle;
    TickNumber impulseCount_ = 0;
    std::array<TickNumber, LampCount> time_{}; // Time1..Time5
    TickNumber releaseTime_ = 0;
    TickNumber lightDelay_ = 0;
    // Until start-up shows it bright, the LED shows neither yellow: the first
    // tick lights it bright.
    bool ledBright_ = false;
};

} // namespace lumarek
