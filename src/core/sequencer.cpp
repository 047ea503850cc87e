// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "sequencer.h"

#include <exception>
#include <string>
#include <utility>

namespace lumarek {

namespace {
const std::string StartCaption = "&Start";
const std::string StopCaption = "&Stop";
} // namespace

Sequencer::Sequencer(WindowOps& window, DigitSource drawDigit)
    : window_(window), drawDigit_(std::move(drawDigit))
{
}

TickNumber Sequencer::LampTime(int lamp) const
{
    const TickNumber times[LampCount] = {Time1, Time2, Time3, Time4, Time5};
    return times[lamp - 1];
}

void Sequencer::AllLightsOff()
{
    for (int lamp = 1; lamp <= LampCount; ++lamp)
        window_.ShowLampPicture(lamp, LampPicture::Unlit);
}

void Sequencer::CalcLightTimes()
{
    Time2 = TickNumber(Time1 + LightDelay);
    Time3 = TickNumber(Time2 + LightDelay);
    Time4 = TickNumber(Time3 + LightDelay);
    Time5 = TickNumber(Time4 + LightDelay);
}

void Sequencer::StartCounting()
{
    AllLightsOff();
    ImpulseCount = 0;
    CalcLightTimes();
    const unsigned r = drawDigit_() % 10;
    ReleaseTime = TickNumber(Time5 + LightDelay + r);
    window_.SetTimerEnabled(true);
    Running = true;
    window_.SetStartStopCaption(StopCaption);
}

void Sequencer::StopCounting()
{
    AllLightsOff();
    window_.SetTimerEnabled(false);
    Running = false;
    window_.SetStartStopCaption(StartCaption);
}

void Sequencer::PauseCounting()
{
    if (!Running)
        return;
    window_.SetTimerEnabled(!window_.TimerEnabled());
}

void Sequencer::StartStop()
{
    if (Running)
        StopCounting();
    else
        StartCounting();
}

void Sequencer::Paused()
{
    PauseCounting();
}

void Sequencer::Tick()
{
    window_.SetLedColour(window_.LedColour() == BrightYellow ? DimYellow : BrightYellow);
    window_.SetCounterText(std::to_string(ImpulseCount));
    window_.SimpleBeep();
    for (int lamp = 1; lamp <= LampCount; ++lamp) {
        if (ImpulseCount == LampTime(lamp)) {
            window_.ShowLampPicture(lamp, LampPicture::Lit);
            window_.DefaultBeep();
        }
    }
    if (ImpulseCount == ReleaseTime) {
        // A failed start sound must still end the countdown: the error is
        // reported only after the tick is complete.
        std::exception_ptr soundError;
        try {
            window_.PlayStartSound();
        } catch (...) {
            soundError = std::current_exception();
        }
        StopCounting();
        ++ImpulseCount;
        if (soundError)
            std::rethrow_exception(soundError);
        return;
    }
    ++ImpulseCount;
}

} // namespace lumarek
