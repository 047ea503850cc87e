// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "tick.h"

#include <string>

namespace lumarek {

enum class LampPicture { Unlit, Lit };

// What one tick sounds like: its simple beep, a default beep for each lamp it
// lights, and on the release tick the start sound.
struct TickSounds {
    int defaultBeeps = 0;
    bool startSound = false;
    bool operator==(const TickSounds&) const = default;
};

// Everything the countdown does to the window. Each front end binds these to
// its controls, the tests to a recorder.
class WindowOps {
public:
    virtual ~WindowOps() = default;

    virtual void ShowLampPicture(int lamp, LampPicture picture) = 0; // lamp 1..5
    virtual Colour LedColour() const = 0;
    virtual void SetLedColour(Colour colour) = 0;
    virtual void SetCounterText(const std::string& text) = 0;
    // The sounds of the tick the timer brings next, laid ahead to be heard on
    // its beat, in place of any laid for it before. Never waits; what cannot
    // be played is told by the sound itself.
    virtual void LayNextTickSounds(const TickSounds& sounds) = 0;
    // What was laid for a beat still ahead is not heard.
    virtual void WithdrawTickSounds() = 0;
    virtual void SetStartStopCaption(const std::string& caption) = 0;
    virtual bool TimerEnabled() const = 0;
    // Setting the state it already has must change nothing; enabling starts a fresh interval.
    virtual void SetTimerEnabled(bool enabled) = 0;
    // While a countdown runs the sound must be ready at once; between
    // countdowns it may rest, so that an idle program costs nothing.
    virtual void SetSoundWanted(bool wanted) = 0;
    // The application's error box (see ErrorBoxText); waits until closed.
    virtual void ShowErrorBox(const std::string& text) = 0;
};

} // namespace lumarek
