// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "heard_figures.h"
#include "heard_pairing.h"
#include "stats.h"

#include <cmath>
#include <map>
#include <optional>

using lumarek::Nanos;

namespace bench {

namespace {

// Tick k settles only while 4 <= k < the tick count, so a countdown of fewer than five ticks gives
// no settled beeps.
constexpr int SettledFrom = 4; // the tick from which a beep counts as settled
constexpr double Interval = 0.5;

// An onset's place on its countdown's grid: seconds after Start - k * 500 ms.
struct OnGrid {
    // Still holds the constant delay of output and recorder; it means something only against
    // another offset or the series' median.
    double offset;
    bool long_; // the start sound is in it
};

} // namespace

// Onsets come back in seconds from the recording's start; adding the moment it began makes them
// comparable with ticks and yardstick times. An error in `recordingBegan` shifts every onset
// alike.
std::vector<Onset> HeardOnSteadyClock(const QString& recording, Nanos recordingBegan, double framesPerSecond)
{
    std::vector<Onset> onsets = RecordedOnsets(recording, framesPerSecond);
    for (Onset& o : onsets)
        o.at += lumarek::Seconds(recordingBegan);
    return onsets;
}

// Signed seconds from each yardstick time to the nearest onset less than 200 ms away, positive
// when heard late. A time with no such onset adds nothing, so the result may be shorter than
// `yardstick` and can't be matched to it by index.
std::vector<double> YardstickOffsets(const std::vector<Onset>& onsets, const std::vector<Nanos>& yardstick)
{
    std::vector<double> offsets;
    for (const Nanos due : yardstick) {
        const double t = lumarek::Seconds(due);
        std::optional<double> nearest;
        for (const Onset& o : onsets)
            if (std::abs(o.at - t) < 0.2 && (!nearest || std::abs(o.at - t) < std::abs(*nearest)))
                nearest = o.at - t;
        if (nearest)
            offsets.push_back(*nearest);
    }
    return offsets;
}

namespace {

// When the countdown's tick k came, seconds; nothing if the timer dropped it.
std::optional<double> TickNear(const CountdownRecord& cd, int k)
{
    // Ticks are sought by time, not by index: a dropped tick would shift the index of those after
    // it. Less than 250 ms from the due time counts as tick k.
    const double due = lumarek::Seconds(cd.start) + k * Interval;
    for (const Nanos tick : cd.ticks)
        if (std::abs(lumarek::Seconds(tick) - due) < Interval / 2)
            return lumarek::Seconds(tick);
    return std::nullopt;
}

} // namespace

// Works in two passes: the first puts each countdown's onsets on its own grid, the second takes
// one fixed delay from the settled beeps of all countdowns together and measures against it. Hence
// no figure relative to `fixed` can be had until every grid is built.
HeardFigures ReadHeard(const QString& recording, Nanos recordingBegan, double framesPerSecond,
                       const std::vector<CountdownRecord>& countdowns, const std::vector<Nanos>& yardstick)
{
    HeardFigures heard;
    const std::vector<Onset> onsets = HeardOnSteadyClock(recording, recordingBegan, framesPerSecond);
    if (onsets.empty()) {
        heard.problems << "nothing was heard in the recording";
        return heard;
    }
    const std::vector<double> recorder = YardstickOffsets(onsets, yardstick);
    for (double r : recorder)
        heard.recorderLatency.push_back(1000 * r);
    // NAN is never used in a figure: the tick-to-heard step below checks that `recorder` isn't
    // empty.
    const double recorderMedian = recorder.empty() ? NAN : Summarise(recorder).median;
    // For each countdown, its onsets by tick number.
    std::vector<std::map<int, OnGrid>> grids;
    for (std::size_t c = 0; c < countdowns.size(); ++c) {
        const CountdownRecord& cd = countdowns[c];
        const double start = lumarek::Seconds(cd.start);
        const int ticks = int(cd.ticks.size());
        // A countdown owns the onsets up to the next one's start, so `countdowns` must be in time
        // order; the last has 2 s past its end for late sounds.
        const double until = c + 1 < countdowns.size() ? lumarek::Seconds(countdowns[c + 1].start)
                                                       : lumarek::Seconds(cd.start + cd.length) + 2.0;
        std::vector<Onset> own;
        for (const Onset& o : onsets)
            if (o.at > start + Interval / 2 && o.at < until)
                own.push_back(o);
        const std::vector<int> paired = PairWithTicks(own, ticks);
        std::map<int, OnGrid> grid;
        for (std::size_t i = 0; i < own.size(); ++i) {
            const Onset& o = own[i];
            const int k = paired[i];
            if (k < 1 || k > ticks)
                continue;
            // A second sound on a tick is reported, then replaces the first in the grid.
            if (grid.count(k))
                heard.problems << QString("countdown %1: two sounds on tick %2").arg(c + 1).arg(k);
            const double after = o.at - start;
            // An onset 2.040 s after the start, paired with tick 4, has the offset 2.040 - 4 * 0.5
            // = 0.040 s.
            grid[k] = {after - k * Interval, o.length > 0.5};
            // Measured from when the tick really came, not from when it was due, less the
            // recorder's own delay: a tick at 10.000 s heard at 10.060 s with a 20 ms median gives
            // 40 ms.
            if (const auto tick = TickNear(cd, k); tick && !recorder.empty())
                heard.tickToHeard.push_back(1000 * (o.at - recorderMedian - *tick));
        }
        for (int k = 1; k <= ticks; ++k)
            if (!grid.count(k))
                heard.problems << QString("countdown %1: tick %2 not heard").arg(c + 1).arg(k);
        grids.push_back(std::move(grid));
    }
    std::vector<double> settled;
    for (std::size_t c = 0; c < grids.size(); ++c)
        for (const auto& [k, g] : grids[c])
            if (k >= SettledFrom && k < int(countdowns[c].ticks.size()))
                settled.push_back(g.offset);
    // Without a fixed delay the figures below can't be worked out; the recorder latency,
    // tick-to-heard times and problems gathered so far are still returned.
    if (settled.empty()) {
        heard.problems << "no settled beeps to take the fixed delay from";
        return heard;
    }
    // The median keeps a few stray beeps from moving the fixed delay, while the spread, largest
    // less smallest, shows them in full.
    const Summary delays = Summarise(settled);
    const double fixed = delays.median;
    heard.fixedDelaySpread = 1000 * (delays.max - delays.min);
    for (std::size_t c = 0; c < grids.size(); ++c) {
        const auto& grid = grids[c];
        const int release = int(countdowns[c].ticks.size());
        QStringList line;
        for (const auto& [k, g] : grid)
            line << QString::number(1000 * (g.offset - fixed), 'f', 1) + (g.long_ ? "L" : "");
        heard.details << QString("countdown %1 heard: ").arg(c + 1) + line.join(' ');
        if (const auto first = grid.find(1); first != grid.end())
            heard.firstBeep.push_back(1000 * (first->second.offset - fixed));
        for (const auto& [k, g] : grid) {
            // The difference of neighbouring offsets is the interval's error, the fixed delay
            // cancelling out: 0.040 then 0.043 s is a beat 3 ms too long. A tick not heard leaves
            // out the intervals on both its sides.
            const auto next = grid.find(k + 1);
            // The release tick's interval is the start sound's figure.
            if (next != grid.end() && k + 1 < release)
                heard.beat.push_back(1000 * (next->second.offset - g.offset));
        }
        // Its tick's heard beat is where this countdown's own beat puts it,
        // a beat after the beep before; against the series' fixed delay, it
        // would show how far this countdown's beat lies off the others'.
        if (const auto last = grid.find(release); last != grid.end() && last->second.long_) {
            heard.startSoundOnSeriesGrid.push_back(1000 * (last->second.offset - fixed));
            if (const auto before = grid.find(release - 1); before != grid.end())
                heard.startSound.push_back(1000 * (last->second.offset - before->second.offset));
        }
    }
    return heard;
}

// `onsets` must already be on the steady clock and in time order, as the first one at or after
// `resumed` becomes `firstAfter`.
StallHeard ReadStall(const std::vector<Onset>& onsets, const CountdownRecord& countdown, Nanos stopped, Nanos resumed)
{
    StallHeard heard;
    const double start = lumarek::Seconds(countdown.start);
    const double end = lumarek::Seconds(countdown.start + countdown.length) + 0.25;
    const double stop = lumarek::Seconds(stopped), resume = lumarek::Seconds(resumed);
    std::vector<double> before;
    std::vector<std::pair<double, double>> after; // onset, its offset from the grid
    for (const Onset& o : onsets) {
        if (o.at < start + Interval / 2 || o.at > end)
            continue;
        // The offset is from the nearest grid point, so it stays within 250 ms either way: 3.04 s
        // gives 0.04, but 3.30 s rounds to beat 7 and gives -0.20, a late sound reading as an
        // early one.
        const double offset = o.at - start - std::lround((o.at - start) / Interval) * Interval;
        if (o.at < stop)
            before.push_back(offset);
        else if (o.at >= resume)
            after.emplace_back(o.at, offset);
        else // laid before the stop, and heard as the server drained its queue
            before.push_back(offset);
    }
    heard.before = int(before.size());
    heard.after = int(after.size());
    if (before.empty()) {
        heard.problem = "no beep heard before the stop";
        return heard;
    }
    // The delay is taken from this countdown's own beeps before the resume, so `after` is judged
    // against the beat as it was heard before the stall.
    const double fixed = Summarise(before).median;
    double worst = 0;
    for (const auto& [at, offset] : after) {
        const double off = 1000 * std::abs(offset - fixed);
        worst = std::max(worst, off);
        heard.details << QString::number(1000 * (offset - fixed), 'f', 2);
        if (!heard.firstAfter)
            heard.firstAfter = 1000 * (at - resume);
        // Keeps the first sound within 100 ms of the resume that lies over 5 ms off the grid, that
        // is, one let out by the resume and not by the beat.
        if (off > 5 && at - resume < 0.1 && !heard.atResume)
            heard.atResume = 1000 * (at - resume);
    }
    // With nothing heard after the resume `worst` is still 0, which would read as a perfect beat,
    // so it isn't stored.
    if (!after.empty())
        heard.offGridMax = worst;
    return heard;
}

} // namespace bench
