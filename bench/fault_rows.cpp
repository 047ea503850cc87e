// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "fault_rows.h"
#include "heard_figures.h"
#include "stats.h"
#include "yardstick.h"

#include "qt/main_window.h"

#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>

using lumarek::Nanos;
using lumarek::SteadyNow;
using namespace std::chrono_literals;

namespace bench {

namespace {

// A beat in seconds, by which onsets are numbered. UpsetMoment counts in lumarek::TickInterval, so
// the two must stay equal.
constexpr double Interval = 0.5;
constexpr double OffBeatMs = 5; // a sound further off its beat is heard off it

// The steady clock's time of `at`, seconds.
double Sec(Nanos at) { return lumarek::Seconds(at); }

// The clicks `due` as heard: (due, heard - due), seconds, for the onset
// from which most of them are heard a beat apart, up to `slack` s off.
std::vector<std::pair<double, double>> Matched(const std::vector<Onset>& onsets, const std::vector<Nanos>& due,
                                               double slack)
{
    std::vector<std::pair<double, double>> best;
    if (due.empty())
        return best;
    // Each onset near the first click is tried as that click, and its lateness is then asked of
    // the others. Clicks due at 10.0 and 10.5 s with onsets at 10.02 and 10.52 s give 0.02 s late
    // and two matches, each within 5 ms; an onset that is no click tends to match few. On a tie
    // the candidate found first stays.
    for (const Onset& candidate : onsets) {
        const double late = candidate.at - Sec(due.front());
        if (std::abs(late) > slack + 0.2)
            continue;
        std::vector<std::pair<double, double>> found;
        for (const Nanos d : due)
            for (const Onset& o : onsets)
                if (std::abs(o.at - Sec(d) - late) < 0.005) {
                    found.emplace_back(Sec(d), o.at - Sec(d));
                    break;
                }
        if (found.size() > best.size())
            best = found;
    }
    return best;
}

// The row's own sounds out of a recording's.
void Take(RowRun& run, const std::vector<Onset>& onsets)
{
    // From half a beat after Start, so that what came before the first beat stays out, to 1.5 s
    // after the countdown's end, so that a late start sound still belongs to it. A shared
    // recording holds several rows, and these limits part them.
    const double start = Sec(run.countdown.start);
    const double end = Sec(run.countdown.start + run.countdown.length) + 1.5;
    for (const Onset& o : onsets)
        if (o.at > start + Interval / 2 && o.at < end)
            run.heard.push_back(o);
    if (run.heard.empty() && run.problem.isEmpty())
        run.problem = "nothing heard";
}

// An onset's beat and how far it lies off it, ms.
std::pair<int, double> OffBeat(const RowRun& run, const Onset& o)
{
    // An onset 1.497 s after Start is 2.994 beats, so beat 3, and 3 ms early: {3, -3}. Rounding to
    // the nearest beat keeps the distance within 250 ms, so a sound later than that is told as an
    // early one of the next beat.
    const double after = o.at - Sec(run.countdown.start);
    const int k = int(std::lround(after / Interval));
    return {k, 1000 * (after - k * Interval)};
}

QString BoxesText(const RowRun& run)
{
    const QStringList& boxes = run.countdown.boxes;
    return boxes.isEmpty() ? QStringLiteral("no box")
                           : QString("%1 box \"%2\"").arg(boxes.size()).arg(boxes.join("\", \""));
}

// For these upsets RunRows gives the row a recording of its own, GridOf falls back on the ticks,
// and the figure over all rows in ReportFaultRows leaves out the sounds before the upset's end.
bool BreaksRecording(Upset upset) { return upset == Upset::Suspend || upset == Upset::Freeze || upset == Upset::Kill; }

// Where a row's beats lie on the steady clock, ms off its ticks: where the
// recording runs on unbroken, the median of its beats before the upset, as a
// listener hears the beat (over a minute's recording, the recorded sink's
// clock strays from the steady one by a few ms, that the yardstick's clicks
// before and after do not tell apart); otherwise its ticks.
double GridOf(const RowRun& run)
{
    if (BreaksRecording(run.row.upset))
        return 0;
    // Start sounds, told by a length over half a second, are left out. With beats 2.1, 2.2 and 2.6
    // ms off before the upset the grid lies at 2.2 ms, and a later beat 2.9 ms off counts as 0.7.
    // Fewer than two beats are too little to go by, and the ticks stand.
    std::vector<double> before;
    for (const Onset& o : run.heard)
        if (o.at < Sec(run.upsetAt) && o.length <= 0.5)
            before.push_back(OffBeat(run, o).second);
    return before.size() >= 2 ? Summarise(before).median : 0;
}

// How long sound was heard after a Stop or Pauza, ms, and whether a start
// sound the window did not show was heard.
struct AfterPress {
    double ms = 0;
    bool unshownStart = false;
};
// Looks from the press to 0.6 s after it, a little over a beat, so that the beat or release the
// press was aimed before falls within. 0 ms means that nothing counted was heard.
AfterPress HeardAfter(const RowRun& run)
{
    AfterPress after;
    const double pressed = Sec(run.upsetAt);
    for (const Onset& o : run.heard) {
        if (o.at + o.length < pressed || o.at > pressed + 0.6)
            continue;
        // Beyond taking back, the start sound is the release the window showed.
        if (o.length > 0.5 && run.releaseShown)
            continue;
        // The part of the sound after the press counts, not the time until it ends: a 30 ms beep
        // begun 10 ms before the press gives 20 ms, one that begins 50 ms after it gives 30 ms.
        // The longest of them stands.
        after.ms = std::max(after.ms, 1000 * (o.at + o.length - std::max(o.at, pressed)));
        if (o.length > 0.5)
            after.unshownStart = true;
    }
    return after;
}

// The rows of presses: one line of what was heard after each, judged against `limit` ms.
void ReportPresses(Report& report, const std::vector<RowRun>& runs, Upset press, const QString& figure,
                   const std::function<double(const RowRun&)>& limit, const QString& target)
{
    QStringList beats, releases, problems;
    bool met = true, unshown = false;
    for (const RowRun& run : runs) {
        if (run.row.upset != press)
            continue;
        // A countdown heard not at all tells nothing of what a press takes back.
        if (!run.problem.isEmpty()) {
            problems << run.row.name + ": " + run.problem;
            met = false;
            continue;
        }
        const AfterPress after = HeardAfter(run);
        (run.row.release ? releases : beats) << Fixed(after.ms, 1) + (run.releaseShown ? " (released)" : "");
        met = met && after.ms <= limit(run) && !after.unshownStart;
        unshown = unshown || after.unshownStart;
    }
    if (!problems.isEmpty()) {
        report.Missing(figure, problems.join("; "), target);
        return;
    }
    report.Add(figure,
               beats.join(' ') + " / " + releases.join(' ') + " ms"
                   + (unshown ? QStringLiteral("; a start sound the window did not show") : QString()),
               target, met);
}

std::vector<FaultRow> PressRows(Upset press, const QString& name, const std::vector<int>& before)
{
    std::vector<FaultRow> rows;
    // The order matters: ReportPresses prints the values as they come, and its titles name the
    // times in the order of this list. Three times make six rows, those before a beat first.
    for (bool release : {false, true})
        for (int ms : before)
            rows.push_back({QString("%1 %2 ms before %3").arg(name).arg(ms).arg(release ? "the release" : "a beat"),
                            press, ms, 0, release, 8});
    return rows;
}

} // namespace

// Rows that leave the recording whole share one, which saves the clicks before and after each; a
// row that breaks it gets its own. The sounds of a sharing row are therefore filled in late, when
// that recording is read, and not when the row has run.
std::vector<RowRun> RunRows(const std::vector<FaultRow>& rows, const RowDriver& driver, const QString& workFolder,
                            const QString& name)
{
    std::vector<RowRun> runs;
    // All the runs are made before the first one starts: onShared and the threads of UpsetServer
    // refer to elements of this vector, which must not grow any more.
    for (const FaultRow& row : rows)
        runs.push_back(RowRun{row, {}, 0, {}, {}, false, {}, false, nullptr, {}, {}});
    std::unique_ptr<Recorded> shared;
    std::vector<RowRun*> onShared;
    const auto hearShared = [&] {
        if (!shared)
            return;
        QString problem;
        // Read once for all its rows; Take picks out by time what belongs to each. The recording
        // is dropped afterwards, so a later row that leaves it whole opens a new one.
        const std::vector<Onset> onsets = shared->Hear(problem);
        for (RowRun* r : onShared) {
            r->problem = problem;
            Take(*r, onsets);
        }
        shared.reset();
        onShared.clear();
    };
    for (std::size_t i = 0; i < runs.size(); ++i) {
        RowRun& run = runs[i];
        const bool gap = BreaksRecording(run.row.upset);
        std::unique_ptr<Recorded> own;
        if (gap) {
            // Before the upset, because reading plays the closing clicks, which need a server that
            // still plays, and a gap would spoil the recording's rate.
            hearShared();
            own = std::make_unique<Recorded>(workFolder + QString("/fault-%1-%2.raw").arg(name).arg(i), false);
        } else {
            if (!shared)
                shared = std::make_unique<Recorded>(workFolder + QString("/fault-%1-%2.raw").arg(name).arg(i), true);
            onShared.push_back(&run);
        }
        driver.run(run);
        std::fprintf(stderr, "fault row \"%s\": %zu ticks, release at beat %d, upset %+.1f ms from its beat%s\n",
                     qPrintable(run.row.name), run.countdown.ticks.size(), run.release,
                     Ms(run.upsetAt - UpsetMoment(run, run.countdown.start)),
                     run.failed ? ", a command of it failed" : "");
        // What the press or the upset left to be heard, before the next row;
        // boxes come after a countdown too, a lost start sound's say.
        run.countdown.boxes << driver.settle(1200ms);
        if (!gap)
            continue;
        // Killed, the server took the recorder with it.
        const Recorded& recorded = run.after ? *run.after : *own;
        QString problem;
        const std::vector<Onset> onsets = recorded.Hear(problem);
        run.problem = problem;
        Take(run, onsets);
        run.after.reset();
        run.countdown.boxes << driver.settle(Nanos(0));
    }
    hearShared();
    for (const RowRun& run : runs) {
        QStringList line;
        for (const Onset& o : run.heard) {
            const auto [k, off] = OffBeat(run, o);
            // "3:-2.95" is a sound 2.95 ms before beat 3; an L marks one longer than half a
            // second, a start sound.
            line << QString("%1:%2%3").arg(k).arg(off, 0, 'f', 2).arg(o.length > 0.5 ? "L" : "");
        }
        std::fprintf(stderr, "fault row \"%s\" heard (beat:ms off it): %s\n", qPrintable(run.row.name),
                     qPrintable(line.join(' ')));
    }
    return runs;
}

Recorded::Recorded(const QString& file, bool before) : recording_(file)
{
    if (!recording_.WaitForData(5s))
        return;
    began_ = SteadyNow() - 12ms;
    if (before)
        first_ = PlayYardstickClicks(YardstickClicks);
}

// Plays clicks into the recording it is about to read, so the recorder must still run and the call
// takes seconds. The known times of the clicks tie the recording to the steady clock: the lateness
// that a line through them gives is taken off each onset. On a problem the result may still hold
// onsets, uncorrected and with the clicks among them.
std::vector<Onset> Recorded::Hear(QString& problem) const
{
    if (!began_) {
        problem = "the recorder got no data";
        return {};
    }
    WaitUntil([] { return false; }, 1500ms);
    const std::vector<Nanos> last = PlayYardstickClicks(YardstickClicks);
    // A recording with a gap grew slower meanwhile: its growth tells no rate.
    const double rate = first_.empty() ? OutputRecording::Rate
                                       : recording_.FramesPerSecond().value_or(OutputRecording::Rate);
    std::vector<Onset> onsets = HeardOnSteadyClock(recording_.File(), *began_, rate);
    // Each click's (due, heard - due), and the line through them. A
    // frozen server's recording lost the seconds it stood still, so the
    // last clicks are looked for as a set, up to 5 s off.
    std::vector<std::pair<double, double>> clicks = Matched(onsets, first_, 0);
    for (const auto& click : Matched(onsets, last, 5))
        clicks.push_back(click);
    // Half of one set, four clicks of eight, is the least that the line below is drawn through.
    if (last.empty() || clicks.size() < std::size_t(YardstickClicks) / 2) {
        // Only roughly on the clock: enough to tell whether a sound was heard at all.
        problem = "the yardstick was not heard";
        return onsets;
    }
    const double t0 = clicks.front().first;
    double meanT = 0, meanLate = 0;
    for (const auto& [t, late] : clicks) {
        meanT += t - t0;
        meanLate += late;
    }
    meanT /= double(clicks.size());
    meanLate /= double(clicks.size());
    // Least squares. Clicks 4 ms late at 0 s and 6 ms late at 60 s give a slope of 2 ms in 60 s
    // about a mean of 5 ms, so a sound at 30 s is moved 5 ms earlier and one at 60 s 6 ms.
    double covariance = 0, variance = 0;
    for (const auto& [t, late] : clicks) {
        covariance += (t - t0 - meanT) * (late - meanLate);
        variance += (t - t0 - meanT) * (t - t0 - meanT);
    }
    const double slope = variance <= 0 ? 0 : covariance / variance;
    const auto lateAt = [&](double t) { return meanLate + slope * (t - t0 - meanT); };
    std::vector<Onset> heard;
    // Cuts the clicks themselves out of the result, with a quarter second to spare. Without
    // opening clicks the lower limit is so low that nothing is cut there.
    const double firstOfLast = Sec(last.front()) - 0.25;
    const double lastOfFirst = first_.empty() ? -1e300 : Sec(first_.back()) + 0.25;
    for (Onset o : onsets) {
        o.at -= lateAt(o.at);
        if (o.at > lastOfFirst && o.at < firstOfLast)
            heard.push_back(o);
    }
    return heard;
}

// A row aimed at the release needs run.release set first, which RunRow does at the first tick.
// With the release at beat 9 and 250 ms before it, the moment is 4.5 - 0.25 = 4.25 s after Start.
Nanos UpsetMoment(const RowRun& run, Nanos beatStart)
{
    return beatStart + (run.row.release ? run.release : UpsetBeat) * lumarek::TickInterval
        - std::chrono::milliseconds(run.row.beforeMs);
}

// Returns an empty thread for the presses, which are not the server's affair. Otherwise the thread
// writes upsetAt, upsetEnd, failed and after into the run without a lock, so the caller must join
// it before reading them, and the run and the server must outlive it.
std::thread UpsetServer(RowRun& run, Nanos at, const SoundServer& server, const QString& workFolder)
{
    if (run.row.upset == Upset::Stop || run.row.upset == Upset::Pauza)
        return {};
    return std::thread([&run, at, &server, workFolder] {
        const FaultRow& row = run.row;
        // Found beforehand: the upset itself takes a few ms.
        const QStringList ours = row.upset == Upset::Remove ? server.Streams("Lumarek") : QStringList();
        std::this_thread::sleep_until(std::chrono::steady_clock::time_point(at));
        run.upsetAt = SteadyNow();
        // Counted from the moment asked for, not from upsetAt: an upset that begins a little late
        // still ends on time.
        const Nanos end = at + std::chrono::milliseconds(row.forMs);
        switch (row.upset) {
        case Upset::Suspend:
            run.failed = !server.Suspend(true);
            std::this_thread::sleep_until(std::chrono::steady_clock::time_point(end));
            run.failed |= !server.Suspend(false);
            break;
        case Upset::Freeze:
            server.Stop();
            std::this_thread::sleep_until(std::chrono::steady_clock::time_point(end));
            server.Continue();
            break;
        case Upset::Kill:
            server.Kill();
            std::this_thread::sleep_until(std::chrono::steady_clock::time_point(end));
            run.failed = !server.Restart();
            // Taken before the new recorder is waited for, which may last 5 s, since the row is
            // judged from when the server answers. The return keeps the common line at the end
            // from overwriting it.
            run.upsetEnd = SteadyNow();
            run.after = std::make_unique<Recorded>(workFolder + "/fault-kill-after.raw", false);
            return;
        case Upset::Remove:
            // With no stream, or more than one, it is not clear which to cut, so nothing is
            // removed and the row counts as failed.
            run.failed = ours.size() != 1 || !server.Remove(ours.value(0));
            if (ours.size() != 1)
                std::fprintf(stderr, "fault row \"%s\": the program's streams: \"%s\"\n", qPrintable(row.name),
                             qPrintable(ours.join(' ')));
            break;
        default: break;
        }
        run.upsetEnd = SteadyNow();
    });
}

std::vector<FaultRow> StopPlan() { return PressRows(Upset::Stop, "Stop", {50, 100, 200}); }

std::vector<FaultRow> FaultPlan()
{
    // Eleven rows. Those that leave the recording whole come first and so share one; the four that
    // break it follow.
    std::vector<FaultRow> rows;
    for (int before : {10, 50, 150})
        rows.push_back(
            {QString("stream removed %1 ms before a beat").arg(before), Upset::Remove, before, 0, false, 10});
    for (const FaultRow& r : PressRows(Upset::Pauza, "Pauza", {50, 200}))
        rows.push_back(r);
    rows.push_back({"sink suspended 1.3 s across the release", Upset::Suspend, 250, 1300, true, 8});
    rows.push_back({"server frozen 1 s across the release", Upset::Freeze, 250, 1000, true, 8});
    rows.push_back({"server frozen 3 s across the release", Upset::Freeze, 250, 3000, true, 8});
    rows.push_back({"server killed, started again 1 s later", Upset::Kill, 250, 1000, false, 16});
    return rows;
}

void ReportStopRows(Report& report, const std::vector<RowRun>& runs, const FaultTargets& targets)
{
    ReportPresses(report, runs, Upset::Stop,
                  "heard after Stop, pressed 50, 100, 200 ms before a beat / before the release", targets.afterPress,
                  targets.afterPressTarget);
}

// First one figure over the sounds of all rows, then a figure a row, judged by its kind of upset,
// then the Pauza rows together. Those match no branch of the second loop, as ReportPresses reads
// them.
void ReportFaultRows(Report& report, const std::vector<RowRun>& runs, const FaultTargets& targets)
{
    // Every sound heard, against its beat; where the upset broke the
    // recording (a suspended sink, a frozen or killed server), those after it.
    int judged = 0;
    QStringList off, untied;
    double worst = 0;
    for (const RowRun& run : runs) {
        const bool gap = BreaksRecording(run.row.upset);
        const double grid = GridOf(run);
        if (!run.problem.isEmpty()) {
            untied << run.row.name;
            continue;
        }
        for (const Onset& o : run.heard) {
            if (gap && o.at < Sec(run.upsetEnd))
                continue;
            // Pauza stops the beat, so what sounds later than 0.1 s after it is not held against
            // the grid; HeardAfter deals with it.
            if (run.row.upset == Upset::Pauza && o.at > Sec(run.upsetAt) + 0.1)
                continue;
            auto [k, ms] = OffBeat(run, o);
            ms -= grid;
            ++judged;
            worst = std::max(worst, std::abs(ms));
            if (std::abs(ms) > OffBeatMs)
                off << QString("%1, beat %2: %3 ms").arg(run.row.name).arg(k).arg(ms, 0, 'f', 1);
        }
    }
    // With no sound judged the figure fails, so silence does not pass for a steady beat. At most
    // three of the strays are named.
    report.Add(
        "faults: sounds heard more than 5 ms off their beat (on the grid of the beats before the upset), "
        "over all the fault rows",
        (off.isEmpty() ? QStringLiteral("none") : QString::number(off.size()) + ": " + off.mid(0, 3).join("; "))
            + QString(" (%1 heard, the worst %2 ms off)").arg(judged).arg(worst, 0, 'f', 1)
            + (untied.isEmpty() ? QString() : "; not read: " + untied.join(", ")),
        "none", judged > 0 && off.isEmpty());

    for (const RowRun& run : runs) {
        const FaultRow& row = run.row;
        const QString figure = "faults: " + row.name;
        if (row.upset == Upset::Suspend || row.upset == Upset::Freeze) {
            const QString target = "no start sound after the lamps went dark";
            if (run.countdown.ticks.empty()) {
                report.Missing(figure, "no tick came", target);
                continue;
            }
            const double dark = Sec(run.countdown.ticks.back());
            // Untied to the clock, a recording tells only whether any start sound was heard.
            const bool anyStart = std::any_of(run.heard.begin(), run.heard.end(),
                                              [](const Onset& o) { return o.length > 0.5; });
            // Saying that no start sound came needs no clock, so other sounds in the recording are
            // enough to go by. With nothing heard at all the row goes on to Missing.
            if (!run.problem.isEmpty() && !anyStart && !run.heard.empty()) {
                report.Add(figure + ": start sound", "not heard (" + run.problem + "); " + BoxesText(run), target,
                           !run.failed);
                continue;
            }
            if (!run.problem.isEmpty()) {
                report.Missing(figure + ": start sound", run.problem, target);
                continue;
            }
            std::optional<double> late;
            bool onTime = false;
            for (const Onset& o : run.heard)
                if (o.length > 0.5) {
                    // A start sound 3 ms after the last tick is on time; one 40 ms after it is
                    // late and fails the row. One not heard at all meets the target too.
                    if (o.at > dark + OffBeatMs / 1000)
                        late = 1000 * (o.at - dark);
                    else if (o.at > dark - OffBeatMs / 1000)
                        onTime = true;
                }
            report.Add(figure + ": start sound",
                       (late         ? "heard " + Fixed(*late, 0) + " ms after the lamps went dark"
                            : onTime ? QStringLiteral("heard with the lamps")
                                     : QStringLiteral("not heard"))
                           + "; " + BoxesText(run),
                       target, !late && !run.failed);
        } else if (row.upset == Upset::Kill) {
            const QString target = "the first beat after it answers heard, on the grid +-1 ms; one box";
            if (!run.problem.isEmpty() || run.failed) {
                report.Missing(figure, run.failed ? QStringLiteral("the server did not start again") : run.problem,
                               target);
                continue;
            }
            const double answered = Sec(run.upsetEnd);
            // A server that answers 6.3 s after Start does so at 12.6 beats, so beat 13 is the
            // first due.
            const int due = int(std::ceil((answered - Sec(run.countdown.start)) / Interval));
            std::optional<std::pair<int, double>> first;
            for (const Onset& o : run.heard)
                if (o.at > answered && !first)
                    first = OffBeat(run, o);
            // Whether the program mixed the beats the recording missed.
            std::optional<int> mixed;
            for (const CountdownRecord::Mixed& m : run.countdown.beeps)
                if (MixedAt(m) > run.upsetEnd && !mixed)
                    mixed = int(std::lround(Sec(MixedAt(m) - run.countdown.start) / Interval));
            // Where the mixer is in another process (Wine's), only the recording tells.
            const QString mixedText = run.countdown.beeps.empty() ? QString()
                : mixed                                           ? QString("; mixed from beat %1").arg(*mixed)
                                                                  : QStringLiteral("; none mixed");
            const int boxes = int(run.countdown.boxes.size());
            const QString told = QString("%1 box%2").arg(boxes).arg(boxes == 1 ? "" : "es");
            if (!first) {
                report.Add(figure, "nothing heard after it answered" + mixedText + "; " + told, target, false);
                continue;
            }
            report.Add(figure,
                       QString("beat %1 (the first due after it answered: %2%3) heard, %4 ms off it; %5")
                           .arg(first->first)
                           .arg(due)
                           .arg(mixedText)
                           .arg(first->second, 0, 'f', 2)
                           .arg(told),
                       target, first->first == due && std::abs(first->second) <= 1 && boxes == 1);
        } else if (row.upset == Upset::Remove) {
            const QString target = "every beat from the next on heard, on the grid of those before +-"
                + Fixed(targets.removal, 0) + " ms";
            if (!run.problem.isEmpty() || run.failed) {
                report.Missing(figure, run.failed ? QStringLiteral("the stream could not be removed") : run.problem,
                               target);
                continue;
            }
            QStringList missing;
            double worstHere = 0;
            const double grid = GridOf(run);
            // The beat the upset was aimed at may be lost; from the next one up to and including
            // the release, each has to be heard.
            for (int k = UpsetBeat + 1; k <= run.release; ++k) {
                std::optional<double> at;
                // Within 50 ms a beat counts as heard, yet its distance still goes into the worst:
                // under a limit of 1 ms, one 30 ms off is not missing but fails the row.
                for (const Onset& o : run.heard)
                    if (const auto [beat, ms] = OffBeat(run, o); beat == k && std::abs(ms - grid) <= 50)
                        at = ms - grid;
                if (!at)
                    missing << QString::number(k);
                else
                    worstHere = std::max(worstHere, std::abs(*at));
            }
            report.Add(figure,
                       (missing.isEmpty() ? QString("all %1 heard").arg(run.release - UpsetBeat)
                                          : "beats " + missing.join(", ") + " not heard")
                           + ", the worst " + Fixed(worstHere, 2) + " ms off",
                       target, missing.isEmpty() && worstHere <= targets.removal);
        }
    }
    ReportPresses(report, runs, Upset::Pauza,
                  "faults: heard after Pauza, pressed 50, 200 ms before a beat / before the release",
                  targets.afterPress, targets.afterPressTarget);
}

namespace {

QPushButton* Button(TForm1& window, const char* name)
{
    return window.findChild<QPushButton*>(QString::fromLatin1(name));
}

// The Linux window in this process: a press at its moment from the window's
// own loop, as a user's click comes.
void RunRow(TForm1& window, RowRun& run, const SoundServer& server, const QString& workFolder)
{
    std::thread upsets;
    const FaultRow& row = run.row;
    const TickHook upset = [&](int, int came) {
        // The release is read and the upset planned at the first tick, so the upset's moment has
        // to lie after that tick. Later ticks have nothing to do here.
        if (came != 1)
            return;
        // The sequencer counts its ticks from 0, the first a beat after Start.
        run.release = int(window.Countdown().ReleaseTime()) + 1;
        const Nanos at = UpsetMoment(run, window.Timer().BeatStart());
        if (row.upset != Upset::Stop && row.upset != Upset::Pauza) {
            upsets = UpsetServer(run, at, server, workFolder);
            return;
        }
        // Whole milliseconds, cut down, and 0 if the moment has passed. With 1234.7 ms to go the
        // timer is set to 1234 and the loop below spins away the rest.
        const int wait = int(std::max<Nanos::rep>(0, (at - SteadyNow()) / 1ms));
        QTimer::singleShot(wait, Qt::PreciseTimer, &window, [&, at] {
            while (SteadyNow() < at) {}
            run.upsetAt = SteadyNow();
            Button(window, row.upset == Upset::Stop ? "StartStopButton" : "PausaButton")->click();
            // Read right after the click: whether the window had shown the release before the
            // press could stop it. HeardAfter then lets the start sound be.
            run.releaseShown = window.Countdown().ImpulseCount() > window.Countdown().ReleaseTime();
            run.sinkLatencyMs = server.SinkLatencyMs();
            // A paused countdown ends with a Stop.
            if (row.upset == Upset::Pauza)
                QTimer::singleShot(1000, &window, [&] {
                    // The same button also starts a countdown, so it is pressed only while one is
                    // running.
                    if (window.Countdown().Running())
                        Button(window, "StartStopButton")->click();
                });
        });
    };
    const std::vector<CountdownRecord> done = RunCountdowns(window, 1, row.ticks, 30s, Nanos(0), upset);
    // The thread writes into the run, so it must be done before the run is read. It is empty for a
    // press, or if no tick came.
    if (upsets.joinable())
        upsets.join();
    if (!done.empty())
        run.countdown = done.front();
}

std::vector<RowRun> RunLinuxRows(TForm1& window, const std::vector<FaultRow>& rows, const SoundServer& server,
                                 const QString& workFolder, const QString& name)
{
    // RunCountdowns has a BoxAnswer of its own, which lives no longer than that call. This one
    // sees the same boxes and those that come between the rows, so its list replaces the
    // countdown's, and settle adds what came later. Take() empties it, so that no box is told
    // twice.
    BoxAnswer boxes;
    const RowDriver driver{[&](RowRun& run) {
                               RunRow(window, run, server, workFolder);
                               run.countdown.boxes = boxes.Take();
                           },
                           [&](Nanos wait) {
                               WaitUntil([] { return false; }, wait);
                               return boxes.Take();
                           }};
    return RunRows(rows, driver, workFolder, name);
}

const QString PressTarget = "<= 5 ms each; never a start sound the window did not show";

} // namespace

void StopRows(Report& report, TForm1& window, const SoundRunOptions& options, const SoundServer& server,
              double outputPartMs)
{
    const std::vector<RowRun> runs = RunLinuxRows(window, StopPlan(), server, options.workFolder, "stop");
    // What the sink holds it cannot take back; a null sink's is a ms or two.
    double sinkPart = 0;
    for (const RowRun& run : runs)
        sinkPart = std::max(sinkPart, run.sinkLatencyMs.value_or(0));
    // A sound delay given, or a sink holding more than 10 ms, allows for the output's own part. 30
    // ms in the sink and a delay of 100 ms then permit 135 ms after a press; otherwise the limit
    // is a flat 5 ms.
    const bool rig = outputPartMs > 0 || sinkPart > 10;
    report.Note("Stop: what the sink held at the press (pactl), and the sound delay given",
                Fixed(sinkPart, 1) + " + " + Fixed(outputPartMs, 0) + " ms");
    ReportStopRows(report, runs,
                   {1, [&](const RowRun& run) { return rig ? run.sinkLatencyMs.value_or(0) + outputPartMs + 5 : 5.0; },
                    rig ? "<= the sink's own part + 5 ms each; never a start sound the window did not show"
                        : PressTarget});
}

// The limits are flat here, 5 ms after a Pauza and 1 ms for a removed stream, whatever the sink
// holds.
void FaultRows(Report& report, TForm1& window, const SoundRunOptions& options, const SoundServer& server)
{
    ReportFaultRows(report, RunLinuxRows(window, FaultPlan(), server, options.workFolder, "faults"),
                    {1, [](const RowRun&) { return 5.0; }, PressTarget});
}

} // namespace bench
