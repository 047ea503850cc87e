// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "heard_report.h"
#include "held_ticks.h"
#include "sound_server.h"
#include "stats.h"

#include <cmath>
#include <cstdio>

namespace bench {

namespace {

// Turns the figures of a benchmark series into report rows, each with its text, its target and,
// where there is a target, a verdict. The caller picks a target table, then passes it with the
// figures to the Report functions, which keep no state between calls. Figures that could not be
// read become Missing rows with a reason, and these checks come before the figures are summarised.
// Small helpers word the limits and judge them, so that a limit of NAN gives empty text and no
// verdict rather than a failed one. The per-beep details go to stderr, apart from the report.
QString MsText(double ms) { return QString::number(ms) + " ms"; }

// Works on its own copy, so the caller's signed figures stay as they were. Without it a maximum
// would miss early beeps: of -3 and +1 ms the largest is 1, of their absolute values 3.
std::vector<double> Abs(std::vector<double> v)
{
    for (double& x : v)
        x = std::abs(x);
    return v;
}

// "<= 2 ms", or nothing for no target.
QString AtMost(double limit) { return std::isnan(limit) ? QString() : "<= " + MsText(limit); }
QString Within(double limit) { return std::isnan(limit) ? QString() : "within +-" + MsText(limit); }
// Whether `value` meets `limit`: no verdict where there is no target.
std::optional<bool> Meets(double value, double limit, bool also = true)
{
    // Any comparison with NAN is false, so without this a figure that has no target would be
    // reported as failed. A NAN `value` against a real limit does fail.
    if (std::isnan(limit))
        return std::nullopt;
    // `also` carries whatever else the row demands, such as a p99 within its own limit or no
    // problems in the recording.
    return value <= limit && also;
}

} // namespace

// Every name but the two tested, the empty one included, gets the Linux targets. The reference is
// to a constant that lives as long as the program, so callers may keep it.
const HeardTargets& TargetsOf(const QString& path)
{
    if (path == "tunnel")
        return TunnelTargets;
    if (path == "loopback")
        return LoopbackTargets;
    return LinuxTargets;
}

// Negative numbers bring their own sign, so a plus is put before the others alone. An empty list
// gives an empty string, for which ReportHeard puts "none heard" where sounds may be lacking.
QString List(const std::vector<double>& v)
{
    QStringList parts;
    for (double x : v)
        parts << (x >= 0 ? "+" : "") + Fixed(x, 1);
    return parts.join(' ');
}

// An empty list gives 0, which would meet any target of 0 or more. Callers that judge by it must
// check separately that something was heard, as ReportHeard does through the last argument of
// Meets.
double WorstAbs(const std::vector<double>& v)
{
    double worst = 0;
    for (double x : v)
        worst = std::max(worst, std::abs(x));
    return worst;
}

// The text becomes part of the row names, so it is what tells the rows of one series from those of
// another. `loadThreads` matters to the loaded series alone.
QString SeriesHow(SeriesKind kind, int loadThreads)
{
    switch (kind) {
    case SeriesKind::Idle: return "idle";
    case SeriesKind::Loaded: return QString("loaded, %1 busy threads").arg(loadThreads);
    case SeriesKind::Held: return "the window thread held 0.4 s across every 5th tick";
    }
    return {};
}

void ReportTicks(Report& report, const std::vector<CountdownRecord>& countdowns, const QString& how, SeriesKind kind,
                 const HeardTargets& targets)
{
    std::vector<double> error, drift;
    for (const CountdownRecord& c : countdowns) {
        // The signed errors are kept for the drift, while their absolute values are pooled over
        // all countdowns for the one worst figure.
        const std::vector<double> ticks = TickErrors(c);
        for (double e : ticks)
            error.push_back(std::abs(e));
        // A countdown without a usable tick adds nothing, so this list can be shorter than the
        // countdowns. In a held countdown of 8 ticks the eighth is late by the hold (8 % 5 = 3),
        // so the drift is read at the seventh.
        if (const auto end = DriftAtEnd(ticks, kind == SeriesKind::Held))
            drift.push_back(*end);
    }
    report.Note("countdowns " + how, QString("%1, %2 ticks in all").arg(countdowns.size()).arg(error.size()));
    // No limit for the held series makes its row a note without a verdict. The other two are
    // compared directly, not through Meets, so idleTick and loadedTick must be numbers and not
    // NAN, as they are in every table.
    const std::optional<double> limit = kind == SeriesKind::Idle ? std::optional(targets.idleTick)
        : kind == SeriesKind::Loaded                             ? std::optional(targets.loadedTick)
                                                                 : std::nullopt;
    const QString target = limit ? "<= " + MsText(*limit) : QString();
    // Without ticks there is nothing to summarise, and the drift row is left out too.
    if (error.empty()) {
        report.Missing("tick error max, " + how, "no tick came", target);
        return;
    }
    const double worst = Summarise(error).max;
    if (limit)
        report.Add("tick error max, " + how, Fixed(worst, 2) + " ms", target, worst <= *limit);
    else
        report.Note("tick error max, " + how, Fixed(worst, 2) + " ms");
    // A hold makes its tick late by design: it says nothing of the beat's drift.
    const QString at = kind == SeriesKind::Held ? "the last tick no hold made late" : "the last tick";
    report.Note("drift at " + at + ", " + how + ", each countdown", List(drift) + " ms");
}

void ReportHeard(Report& report, const HeardFigures& h, std::size_t countdowns, std::optional<double> rate,
                 const QString& how, SeriesKind kind, const HeardTargets& targets)
{
    const bool loaded = kind == SeriesKind::Loaded;
    // The held series also lands on the idle limits here, but it returns below before they are
    // used; its own limit is heldMax.
    const double p99Limit = loaded ? targets.loadedP99 : targets.idleP99;
    const double maxLimit = loaded ? targets.loadedMax : targets.idleMax;
    // Only the maximum is tested for NAN, so a table must leave out p99 and maximum together, as
    // the tunnel's does.
    const QString heardTarget = std::isnan(maxLimit)
        ? QString(targets.steps ? targets.steps : "")
        : "p99 <= " + QString::number(p99Limit) + ", max <= " + MsText(maxLimit);
    // The heard times are read against the steady clock at this rate.
    report.Note("the recorded sink's rate, " + how,
                rate ? Fixed(*rate, 1) + " frames a steady second ("
                        + Fixed((*rate / OutputRecording::Rate - 1) * 1e6, 0) + " ppm)"
                     : "not known: taken as " + QString::number(OutputRecording::Rate));
    for (const QString& line : h.details)
        std::fprintf(stderr, "%s %s\n", qPrintable(how), qPrintable(line));
    // The first problem found, if there is one, stands as the reason why no interval was heard.
    if (kind == SeriesKind::Held && h.beat.empty()) {
        report.Missing("heard beat, |onset interval - 500 ms|, " + how + ": max",
                       h.problems.isEmpty() ? QStringLiteral("no intervals heard") : h.problems.first(),
                       AtMost(targets.heldMax));
        return;
    }
    if (kind == SeriesKind::Held) {
        // Held shorter than a beat, the window's thread moves no sound.
        const Summary beat = Summarise(Abs(h.beat));
        // One unreadable beep or countdown fails the row even if the intervals that were heard are
        // within the limit, since the missing one may have been the worst.
        report.Add("heard beat, |onset interval - 500 ms|, " + how + ": max",
                   Fixed(beat.max, 2) + " ms (" + QString::number(beat.count) + ")", AtMost(targets.heldMax),
                   Meets(beat.max, targets.heldMax, h.problems.isEmpty()));
        return;
    }
    if (!h.beat.empty()) {
        const Summary beat = Summarise(Abs(h.beat));
        // Both limits must hold: against 0.5 and 1 ms, a p99 of 0.4 with a maximum of 0.9 passes,
        // but a p99 of 0.6 fails whatever the maximum. With no maximum limit there is no verdict,
        // problems or not.
        report.Add("heard beat, |onset interval - 500 ms|, " + how + ": p99 / max",
                   Fixed(beat.p99, 2) + " / " + Fixed(beat.max, 2) + " ms (" + QString::number(beat.count) + ")",
                   heardTarget, Meets(beat.max, maxLimit, beat.p99 <= p99Limit && h.problems.isEmpty()));
    } else {
        report.Missing("heard beat, |onset interval - 500 ms|, " + how + ": p99 / max",
                       h.problems.isEmpty() ? QStringLiteral("no intervals heard") : h.problems.first(), heardTarget);
    }
    report.Note("heard beeps' fixed delay, spread over the settled ones, " + how, Fixed(h.fixedDelaySpread, 2) + " ms");
    // The count covers all problems, the text at most the first three.
    if (!h.problems.isEmpty())
        report.Note("heard, " + how + ": not as expected",
                    QString::number(h.problems.size()) + ": " + h.problems.mid(0, 3).join("; "));
    // A countdown whose first beep was not heard has no entry in the list, so the worst of the
    // others would hide it. Nine good first beeps out of ten countdowns do not meet the target.
    const bool everyFirst = h.firstBeep.size() == countdowns;
    report.Add("first beep after Start, heard - (Start + 500 ms + fixed delay), " + how + ", each countdown",
               h.firstBeep.empty() ? QStringLiteral("none heard") : List(h.firstBeep) + " ms",
               targets.steps ? "heard, within " + QString(targets.steps) + " (" + AtMost(targets.firstBeep) + ") each"
                             : Within(targets.firstBeep) + " each",
               Meets(WorstAbs(h.firstBeep), targets.firstBeep, everyFirst));
    // The held series has returned earlier, so the start sound's rows below come from the idle
    // series alone.
    if (loaded)
        return;
    // The check for an empty list is needed because WorstAbs gives 0 for it, which would pass as a
    // perfect start sound.
    report.Add("start sound onset - its tick's heard beat (the beep before + 500 ms), heard",
               h.startSound.empty() ? "none heard" : List(h.startSound) + " ms", Within(targets.startSound),
               Meets(WorstAbs(h.startSound), targets.startSound, !h.startSound.empty()));
    report.Note("start sound onset - Start - its tick's time - the series' fixed delay, heard",
                h.startSoundOnSeriesGrid.empty() ? "none heard" : List(h.startSoundOnSeriesGrid) + " ms");
}

void ReportTickToHeard(Report& report, const HeardFigures& h, std::size_t yardstickClicks, const QString& how,
                       const HeardTargets& targets)
{
    const QString figure = "start sound and beeps, tick -> heard (by the yardstick), " + how + ": median / worst";
    const QString worstText = targets.steps ? QString(targets.steps) + " (" + AtMost(targets.tickToHeard) + ")"
                                            : Within(targets.tickToHeard);
    // A table without a median target, such as WineTargets, is judged on the worst sound alone,
    // and the text says so.
    const QString target = std::isnan(targets.tickToHeardMedian)
        ? "worst " + worstText
        : "median " + Within(targets.tickToHeardMedian) + ", worst " + worstText;
    if (h.recorderLatency.empty()) {
        report.Missing(figure,
                       yardstickClicks == 0 ? "the yardstick's stream did not play"
                                            : "the yardstick's clicks were not heard",
                       target);
        return;
    }
    const Summary recorder = Summarise(h.recorderLatency);
    // Its clicks are laid on one stream a beat apart: their spread is what
    // the yardstick itself can tell apart.
    constexpr double YardstickOwnSpread = 0.5;
    // Every click played must have been heard as well: a small spread over half of them would not
    // show that the recording is whole.
    report.Add("yardstick, " + how + ": its clicks heard - their time, median / spread",
               Fixed(recorder.median, 2) + " / " + Fixed(recorder.max - recorder.min, 2) + " ms ("
                   + QString::number(recorder.count) + " of " + QString::number(yardstickClicks) + ")",
               "spread <= " + MsText(YardstickOwnSpread),
               recorder.max - recorder.min <= YardstickOwnSpread && recorder.count == int(yardstickClicks));
    // The yardstick's own row is already reported by now, so it stands even when the beeps cannot
    // be judged.
    if (h.tickToHeard.empty()) {
        report.Missing(figure, "no beep heard", target);
        return;
    }
    // Beeps laid a beat apart on one stream are heard so; a recording that
    // lost frames is not, and its times are no yardstick.
    constexpr double YardstickSpreadLimit = 2;
    // This limit is wider than the one above. A spread of 1.2 ms fails the yardstick's row but
    // still lets the beeps be judged; at 2.5 ms their figure is withheld.
    if (recorder.max - recorder.min > YardstickSpreadLimit) {
        report.Missing(figure,
                       "the yardstick's clicks spread by " + Fixed(recorder.max - recorder.min, 1)
                           + " ms in this recording",
                       target);
        return;
    }
    const Summary t = Summarise(h.tickToHeard);
    // Both ends count, as a sound heard before its tick's time is negative: a least of -3 and a
    // most of 1 ms make the worst 3.
    const double worst = std::max(std::abs(t.min), std::abs(t.max));
    // No median target counts as met, so the verdict then rests on the worst alone.
    const bool medianMet = std::isnan(targets.tickToHeardMedian) || std::abs(t.median) <= targets.tickToHeardMedian;
    report.Add(figure,
               Fixed(t.median, 2) + " / " + Fixed(t.max, 2) + " ms (least " + Fixed(t.min, 2) + ", "
                   + QString::number(t.count) + " sounds)",
               target, Meets(worst, targets.tickToHeard, medianMet));
}

void ReportStall(Report& report, double seconds, const std::optional<StallHeard>& h, const QString& why,
                 lumarek::Nanos stopped, const HeardTargets& targets)
{
    const QString figure = "process stopped " + QString::number(seconds)
        + " s mid-countdown, then went on: heard after";
    const QString target = "no beep at the resume; the next on the grid ("
        + (targets.steps ? QString(targets.steps) + ", " : QString()) + AtMost(targets.stallOffGrid) + ")";
    // The order matters: `h` must be known to hold a value before its members are read. The reason
    // below is chosen in the same order.
    if (!h || !h->problem.isEmpty() || h->after == 0) {
        report.Missing(figure,
                       !h                         ? why
                           : h->problem.isEmpty() ? QStringLiteral("nothing heard after the resume")
                                                  : h->problem,
                       target);
        return;
    }
    const QString atResume = h->atResume ? "a beep " + Fixed(*h->atResume, 0) + " ms after the resume"
                                         : QStringLiteral("none at the resume");
    // Two things must hold: no stray onset just after the resume, and every later one near its
    // grid place. `stopped` is the length of the stop, printed in ms, where ReadStall's parameter
    // of that name is a point in time.
    report.Add(figure,
               atResume + "; " + QString::number(h->after) + " after, off the grid " + Fixed(h->offGridMax, 2)
                   + " ms at most, the first " + Fixed(h->firstAfter.value_or(NAN), 0)
                   + " ms after the resume (stopped " + Fixed(lumarek::Seconds(stopped) * 1000, 0) + " ms)",
               target, !h->atResume && h->offGridMax <= targets.stallOffGrid);
    std::fprintf(stderr, "stall %s s: %d heard before, %d after, off the grid: %s\n",
                 qPrintable(QString::number(seconds)), h->before, h->after, qPrintable(h->details.join(' ')));
}

} // namespace bench
