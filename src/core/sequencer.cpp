// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "sequencer.h"

#include "form_design.h"

#include <string>
#include <utility>

namespace lumarek {

Sequencer::Sequencer(WindowOps& window, DigitSource drawDigit, CountdownSound* sound)
    : window_(window), drawDigit_(std::move(drawDigit)), sound_(sound)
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
    // A delay changed during a countdown can move a lamp onto or off the
    // next tick: what it will show is what must be heard.
    if (window_.TimerEnabled())
        GiveSchedule();
}

void Sequencer::GiveSchedule()
{
    if (!sound_)
        return;
    const BeatSchedule& beat = window_.Beat();
    sound_->Give({beat.BeatStart(), beat.Due(), ImpulseCount, {Time1, Time2, Time3, Time4, Time5}, ReleaseTime});
}

void Sequencer::StartCounting()
{
    AllLightsOff();
    ImpulseCount = 0;
    CalcLightTimes();
    const unsigned r = drawDigit_() % 10;
    ReleaseTime = TickNumber(Time5 + LightDelay + r);
    window_.SetTimerEnabled(true);
    GiveSchedule();
    Running = true;
    window_.SetStartStopCaption(std::string(StopCaption));
}

void Sequencer::StopCounting()
{
    AllLightsOff();
    window_.SetTimerEnabled(false);
    if (sound_)
        sound_->TakeBack();
    Running = false;
    window_.SetStartStopCaption(std::string(StartCaption));
}

bool Sequencer::SilenceReleased()
{
    // Only the release tick's sounds hold the start sound; one still playing
    // from an earlier countdown is no release of this one.
    const bool silenced = !sound_ || sound_->Silence();
    return !silenced && ImpulseCount == ReleaseTime;
}

void Sequencer::PauseCounting()
{
    if (!Running)
        return;
    // Resumed, the next tick comes a fresh interval later, and its sounds with it.
    // A paused countdown keeps no stream open: it may rest for long.
    const bool resume = !window_.TimerEnabled();
    if (!resume && SilenceReleased()) {
        Tick();
        return;
    }
    window_.SetTimerEnabled(resume);
    if (resume)
        GiveSchedule();
    else if (sound_)
        sound_->TakeBack();
}

void Sequencer::StartStop()
{
    if (!Running)
        StartCounting();
    else if (SilenceReleased())
        Tick();
    else
        StopCounting();
}

void Sequencer::Tick()
{
    window_.SetLedColour(window_.LedColour() == BrightYellow ? DimYellow : BrightYellow);
    window_.SetCounterText(std::to_string(ImpulseCount));
    // This tick's beeps and start sound were given long before it came.
    for (int lamp = 1; lamp <= LampCount; ++lamp) {
        if (ImpulseCount == LampTime(lamp))
            window_.ShowLampPicture(lamp, LampPicture::Lit);
    }
    if (ImpulseCount == ReleaseTime)
        StopCounting();
    ++ImpulseCount;
    if (window_.TimerEnabled())
        GiveSchedule();
}

} // namespace lumarek
