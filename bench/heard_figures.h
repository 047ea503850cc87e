// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "countdowns.h"

#include "support/heard_beat.h"

#include <QString>
#include <QStringList>

#include <optional>

#include <vector>

namespace bench {

// The beat as heard in a recording of the output made while the countdowns
// ran. The recording's time runs on with the steady clock from an unknown
// point; the beeps' fixed delay after their tick (the mixer's lead, the
// server's queue, the recorder's own) is taken as the median over the
// settled beeps of all countdowns, so that point drops out.
struct HeardFigures {
    std::vector<double> beat;                   // each beep-to-beep interval - 500 ms, the first after Start included
    std::vector<double> firstBeep;              // each countdown's first beep - (Start + 500 ms + the fixed delay)
    std::vector<double> startSound;             // each start sound's onset - a beat after the beep before it
    std::vector<double> startSoundOnSeriesGrid; // each start sound's onset - Start - its tick's time - the fixed delay
    double fixedDelaySpread = NAN;              // max - min of the settled beeps' delays, ms
    // Against the yardstick's clicks in the same recording: each beep's and
    // start sound's heard time - the time its tick came, ms; and what the
    // yardstick found of the recorder, each click's heard - its time, ms.
    std::vector<double> tickToHeard;
    std::vector<double> recorderLatency;
    QStringList problems; // countdowns or beeps that could not be read
    QStringList details;  // each countdown's beeps on its grid, ms, for the log
};

// `recordingBegan` is about when the recording's first sample was made,
// within a few tens of milliseconds: enough to tell the ticks apart; it holds
// `framesPerSecond` of the steady clock. `yardstick` holds when the
// yardstick's clicks, played after the countdowns, are to be heard.
HeardFigures ReadHeard(const QString& recording, lumarek::Nanos recordingBegan, double framesPerSecond,
                       const std::vector<CountdownRecord>& countdowns, const std::vector<lumarek::Nanos>& yardstick);

// A recording's onsets on the steady clock, seconds, with their lengths.
std::vector<Onset> HeardOnSteadyClock(const QString& recording, lumarek::Nanos recordingBegan, double framesPerSecond);

// Each yardstick click's heard time - when it was to be heard, seconds: the
// onset nearest to each, within 200 ms; their median is what the recording
// hears later than the steady clock.
std::vector<double> YardstickOffsets(const std::vector<Onset>& onsets, const std::vector<lumarek::Nanos>& yardstick);

// What was heard of a countdown whose process was stopped (SIGSTOP) at
// `stopped` and went on (SIGCONT) at `resumed`.
struct StallHeard {
    int before = 0, after = 0;        // beeps heard before the stop and after the resume
    double offGridMax = NAN;          // the largest |onset - its place on the grid| after the resume, ms
    std::optional<double> atResume;   // an onset off the grid within 100 ms of the resume: ms after it
    std::optional<double> firstAfter; // the first onset after the resume: ms after it
    QString problem;
    QStringList details; // each onset after the resume, ms off the grid, for the log
};
// The grid is the countdown's ticks at the fixed delay of its beeps before the stop.
StallHeard ReadStall(const std::vector<Onset>& onsets, const CountdownRecord& countdown, lumarek::Nanos stopped,
                     lumarek::Nanos resumed);

} // namespace bench
