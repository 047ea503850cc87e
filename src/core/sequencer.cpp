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

void Sequencer::TakeTime1(TickNumber time1)
{
    time_[0] = time1;
    CalcLightTimes();
}

void Sequencer::ResetLed()
{
    ledBright_ = true;
    window_.SetLedColour(BrightYellow);
}

void Sequencer::AllLightsOff()
{
    for (int lamp = 1; lamp <= LampCount; ++lamp)
        window_.ShowLampPicture(lamp, LampPicture::Unlit);
}

void Sequencer::CalcLightTimes()
{
    for (std::size_t lamp = 1; lamp < time_.size(); ++lamp)
        time_[lamp] = TickNumber(time_[lamp - 1] + lightDelay_);
    // A delay changed during a countdown can move a lamp onto or off the
    // next tick: what it will show is what must be heard.
    if (phase_ == CountdownPhase::Running)
        GiveSchedule();
}

void Sequencer::GiveSchedule()
{
    if (!sound_)
        return;
    const BeatSchedule& beat = window_.Beat();
    sound_->Give({beat.BeatStart(),
                  beat.Due(),
                  impulseCount_,
                  {time_[0], time_[1], time_[2], time_[3], time_[4]},
                  releaseTime_});
}

void Sequencer::StartCounting()
{
    AllLightsOff();
    impulseCount_ = 0;
    CalcLightTimes();
    const unsigned r = drawDigit_() % 10;
    releaseTime_ = TickNumber(Time5() + lightDelay_ + r);
    window_.SetTimerEnabled(true);
    phase_ = CountdownPhase::Running;
    GiveSchedule();
    window_.SetStartStopCaption(std::string(StopCaption));
}

void Sequencer::StopCounting()
{
    AllLightsOff();
    window_.SetTimerEnabled(false);
    if (sound_)
        sound_->TakeBack();
    phase_ = CountdownPhase::Idle;
    window_.SetStartStopCaption(std::string(StartCaption));
}

bool Sequencer::SilenceReleased()
{
    // Only the release tick's sounds hold the start sound; one still playing
    // from an earlier countdown is no release of this one.
    const bool silenced = !sound_ || sound_->Silence();
    return !silenced && impulseCount_ == releaseTime_;
}

void Sequencer::PauseCounting()
{
    if (phase_ == CountdownPhase::Idle)
        return;
    // Resumed, the next tick comes a fresh interval later, and its sounds with it.
    // A paused countdown keeps no stream open: it may rest for long.
    const bool resume = phase_ == CountdownPhase::Paused;
    if (!resume && SilenceReleased()) {
        Tick();
        return;
    }
    window_.SetTimerEnabled(resume);
    phase_ = resume ? CountdownPhase::Running : CountdownPhase::Paused;
    if (resume)
        GiveSchedule();
    else if (sound_)
        sound_->TakeBack();
}

void Sequencer::StartStop()
{
    if (phase_ == CountdownPhase::Idle)
        StartCounting();
    else if (SilenceReleased())
        Tick();
    else
        StopCounting();
}

void Sequencer::Tick()
{
    ledBright_ = !ledBright_;
    window_.SetLedColour(ledBright_ ? BrightYellow : DimYellow);
    window_.SetCounterText(std::to_string(impulseCount_));
    // This tick's beeps and start sound were given long before it came.
    for (int lamp = 1; lamp <= LampCount; ++lamp) {
        if (impulseCount_ == LampTime(lamp))
            window_.ShowLampPicture(lamp, LampPicture::Lit);
    }
    if (impulseCount_ == releaseTime_)
        StopCounting();
    ++impulseCount_;
    if (phase_ == CountdownPhase::Running)
        GiveSchedule();
}

} // namespace lumarek
