// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "heard_figures.h"
#include "stats.h"

#include "support/heard_beat.h"

#include <cmath>
#include <map>

using lumarek::Nanos;

namespace bench {

namespace {

constexpr int SettledFrom = 4; // the tick from which a beep counts as settled
constexpr double Interval = 0.5;

// An onset's place on its countdown's grid: seconds after Start - k * 500 ms.
struct OnGrid {
    double offset;
    bool long_; // the start sound is in it
};

} // namespace

HeardFigures ReadHeard(const QString& recording, Nanos recordingBegan, double framesPerSecond,
                       const std::vector<CountdownRecord>& countdowns)
{
    HeardFigures heard;
    const std::vector<Onset> onsets = RecordedOnsets(recording, framesPerSecond);
    if (onsets.empty()) {
        heard.problems << "nothing was heard in the recording";
        return heard;
    }
    const double began = lumarek::Seconds(recordingBegan);
    // For each countdown, its onsets by tick number.
    std::vector<std::map<int, OnGrid>> grids;
    for (std::size_t c = 0; c < countdowns.size(); ++c) {
        const CountdownRecord& cd = countdowns[c];
        const double start = lumarek::Seconds(cd.start);
        const int ticks = int(cd.ticks.size());
        std::map<int, OnGrid> grid;
        for (const Onset& o : onsets) {
            const double after = began + o.at - start;
            const int k = int(std::lround(after / Interval));
            if (k < 1 || k > ticks)
                continue;
            if (grid.count(k))
                heard.problems << QString("countdown %1: two sounds on tick %2").arg(c + 1).arg(k);
            grid[k] = {after - k * Interval, o.length > 0.5};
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
    if (settled.empty()) {
        heard.problems << "no settled beeps to take the fixed delay from";
        return heard;
    }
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

} // namespace bench
