// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "countdowns.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace bench {

// The beat as heard in a recording of the output made while the countdowns
// ran. The recording's time runs on with the steady clock from an unknown
// point; the beeps' fixed delay after their tick (the mixer's lead, the
// server's queue, the recorder's own) is taken as the median over the
// settled beeps of all countdowns, so that point drops out.
struct HeardFigures {
    std::vector<double> beat;        // each beep-to-beep interval - 500 ms, the first after Start included
    std::vector<double> firstBeep;   // each countdown's first beep - (Start + 500 ms + the fixed delay)
    std::vector<double> startSound;  // each start sound's onset - a beat after the beep before it
    std::vector<double> startSoundOnSeriesGrid; // each start sound's onset - Start - its tick's time - the fixed delay
    double fixedDelaySpread = NAN;   // max - min of the settled beeps' delays, ms
    QStringList problems;            // countdowns or beeps that could not be read
    QStringList details;             // each countdown's beeps on its grid, ms, for the log
};

// `recordingBegan` is about when the recording's first sample was made,
// within a few tens of milliseconds: enough to tell the ticks apart; it holds
// `framesPerSecond` of the steady clock.
HeardFigures ReadHeard(const QString& recording, lumarek::Nanos recordingBegan, double framesPerSecond,
                       const std::vector<CountdownRecord>& countdowns);

} // namespace bench
