// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "beat_schedule.h"
#include "tick.h"

#include <string>

namespace lumarek {

enum class LampPicture { Unlit, Lit };

// Everything the countdown does to the window. Each front end binds these to
// its controls, the tests to a recorder. The window shows what it is told;
// the countdown keeps its own state and asks nothing back but the beat.
class WindowOps {
public:
    virtual ~WindowOps() = default;

    virtual void ShowLampPicture(int lamp, LampPicture picture) = 0; // lamp 1..5
    virtual void SetLedColour(Colour colour) = 0;
    virtual void SetCounterText(const std::string& text) = 0;
    virtual void SetStartStopCaption(const std::string& caption) = 0;
    // Setting the state it already has must change nothing; enabling starts a fresh interval.
    virtual void SetTimerEnabled(bool enabled) = 0;
    // The timer's beat: when its next tick comes.
    virtual const BeatSchedule& Beat() const = 0;
    // The application's error box (see ErrorBoxText); waits until closed.
    virtual void ShowErrorBox(const std::string& text) = 0;
};

} // namespace lumarek
