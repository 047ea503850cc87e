// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "beat_and_sound.h"
#include "countdowns.h"
#include "heard_figures.h"
#include "idle_cost.h"
#include "server_latency.h"
#include "stats.h"
#include "yardstick.h"

#include "app/linux/lumarek_program.h"
#include "sound/audio_out.h"

#include <QTimer>
#include <QWindow>

#include <atomic>
#include <mutex>
#include <thread>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

using lumarek::AudioOut;
using lumarek::Nanos;
using lumarek::SteadyNow;

namespace bench {

namespace {

double Ms(Nanos n) { return lumarek::Seconds(n) * 1000; }

constexpr int YardstickClicks = 8;

// Where a sound's first sample lies, on the steady clock of the mixer.
Nanos MixedAt(const CountdownRecord::Mixed& m)
{
    return m.callback + Nanos(std::int64_t(1e9 * m.frame / AudioOut::SampleRate));
}

QString List(const std::vector<double>& v)
{
    QStringList parts;
    for (double x : v)
        parts << (x >= 0 ? "+" : "") + Fixed(x, 1);
    return parts.join(' ');
}

double WorstAbs(const std::vector<double>& v)
{
    double worst = 0;
    for (double x : v)
        worst = std::max(worst, std::abs(x));
    return worst;
}

std::vector<double> Abs(std::vector<double> v)
{
    for (double& x : v)
        x = std::abs(x);
    return v;
}

// A series of countdowns recorded as heard.
struct Series {
    std::vector<CountdownRecord> countdowns;
    HeardFigures heard;
    std::vector<double> serverQueue;
    std::optional<double> recordingRate; // frames a steady second
    std::vector<Nanos> yardstick; // when its clicks, played after the countdowns, were to be heard
    QString problem; // why there is nothing to read
};

// The null sink's monitor recorded, with the server's queue sampled, for a
// series of countdowns; started before the window so that the first
// countdown can start as soon as the window is up.
class Listening {
public:
    Listening(const QString& folder, const QString& name)
        : recording_(folder + '/' + name + ".raw"), queue_("Lumarek", folder + '/' + name + "-queue.log")
    {
        using namespace std::chrono_literals;
        if (recording_.WaitForData(5s))
            began_ = SteadyNow() - 12ms; // the recorder's own latency, about
    }
    // Reads what was heard of the series.
    void Hear(Series& series) const
    {
        if (!began_) {
            series.problem = "the recorder got no data from the null sink's monitor";
            return;
        }
        series.serverQueue = queue_.Milliseconds();
        series.recordingRate = recording_.FramesPerSecond();
        series.heard = ReadHeard(recording_.File(), *began_, series.recordingRate.value_or(AudioOut::SampleRate),
                                 series.countdowns, series.yardstick);
    }
    // What was heard so far, on the steady clock; empty without a recording.
    std::vector<Onset> Onsets() const
    {
        if (!began_)
            return {};
        return HeardOnSteadyClock(recording_.File(), *began_, recording_.FramesPerSecond().value_or(AudioOut::SampleRate));
    }

private:
    OutputRecording recording_;
    ServerLatency queue_;
    std::optional<Nanos> began_;
};

Series RunSeries(TForm1& window, const SoundRunOptions& options, std::unique_ptr<Listening> listening, int loadThreads,
                 Nanos holdWindow = Nanos(0))
{
    using namespace std::chrono_literals;
    Series series;
    {
        std::unique_ptr<CpuLoad> busy;
        if (loadThreads > 0)
            busy = std::make_unique<CpuLoad>(loadThreads);
        series.countdowns = RunCountdowns(window, options.countdowns, options.ticks, 30s, holdWindow);
    }
    // The start sound of the last countdown dies away.
    WaitUntil([] { return false; }, 1500ms);
    series.yardstick = PlayYardstickClicks(YardstickClicks);
    listening->Hear(series);
    return series;
}

void ReportSeries(Report& report, const Series& s, const QString& how, bool loaded, bool held = false)
{
    const QString heardTarget = "p99 <= 1, max <= 2 ms";
    if (!s.problem.isEmpty() || s.countdowns.empty()) {
        const QString why = s.problem.isEmpty() ? QStringLiteral("no countdown ran") : s.problem;
        report.Missing("heard beat, |onset interval - 500 ms|, " + how + ": p99 / max", why, heardTarget);
        return;
    }
    std::vector<double> tickError;
    int ticks = 0;
    for (const CountdownRecord& c : s.countdowns) {
        for (std::size_t k = 0; k < c.ticks.size(); ++k)
            tickError.push_back(std::abs(Ms(c.ticks[k] - (c.start + Nanos::rep(k + 1) * lumarek::TickInterval))));
        ticks += int(c.ticks.size());
    }
    report.Note("countdowns " + how, QString("%1, %2 ticks in all").arg(s.countdowns.size()).arg(ticks));
    QStringList boxes;
    for (const CountdownRecord& c : s.countdowns)
        boxes << c.boxes;
    report.Note("error boxes in the countdowns, " + how,
                boxes.isEmpty() ? QStringLiteral("none") : QString("%1: \"%2\"").arg(boxes.size()).arg(boxes.first()));
    const double tickMax = tickError.empty() ? NAN : Summarise(tickError).max;
    const double tickLimit = loaded ? 2.5 : 0.5;
    if (held) // the held ticks come late by design; what counts is what is heard
        report.Note("tick error max, " + how, Fixed(tickMax, 2) + " ms");
    else
        report.Add("tick error max, " + how, Fixed(tickMax, 2) + " ms", "<= " + QString::number(tickLimit) + " ms",
                   tickMax <= tickLimit);

    const HeardFigures& h = s.heard;
    // The heard times are read against the steady clock at this rate.
    report.Note("the recorded sink's rate, " + how,
                s.recordingRate ? Fixed(*s.recordingRate, 1) + " frames a steady second ("
                                      + Fixed((*s.recordingRate / AudioOut::SampleRate - 1) * 1e6, 0) + " ppm)"
                                : QStringLiteral("not known: taken as 44100"));
    for (std::size_t c = 0; c < s.countdowns.size(); ++c) {
        QStringList line;
        const CountdownRecord& cd = s.countdowns[c];
        for (std::size_t k = 0; k < cd.ticks.size(); ++k)
            line << Fixed(Ms(cd.ticks[k] - (cd.start + Nanos::rep(k + 1) * lumarek::TickInterval)), 2);
        std::fprintf(stderr, "%s countdown %zu ticks: %s\n", qPrintable(how), c + 1, qPrintable(line.join(' ')));
    }
    for (const QString& line : h.details)
        std::fprintf(stderr, "%s %s\n", qPrintable(how), qPrintable(line));
    if (held && !h.beat.empty()) {
        // Held shorter than a beat, the window's thread moves no sound.
        const Summary beat = Summarise(Abs(h.beat));
        report.Add("heard beat, |onset interval - 500 ms|, " + how + ": max",
                   Fixed(beat.max, 2) + " ms (" + QString::number(beat.count) + ")", "<= 1 ms",
                   beat.max <= 1 && h.problems.isEmpty());
        return;
    }
    if (!h.beat.empty()) {
        const Summary beat = Summarise(Abs(h.beat));
        report.Add("heard beat, |onset interval - 500 ms|, " + how + ": p99 / max",
                   Fixed(beat.p99, 2) + " / " + Fixed(beat.max, 2) + " ms (" + QString::number(beat.count) + ")",
                   heardTarget, beat.p99 <= 1 && beat.max <= 2 && h.problems.isEmpty());
    } else {
        report.Missing("heard beat, |onset interval - 500 ms|, " + how + ": p99 / max", "no intervals heard",
                       heardTarget);
    }
    report.Note("heard beeps' fixed delay, spread over the settled ones, " + how, Fixed(h.fixedDelaySpread, 2) + " ms");
    if (!h.problems.isEmpty())
        report.Note("heard, " + how + ": not as expected",
                    QString::number(h.problems.size()) + ": " + h.problems.mid(0, 3).join("; "));
    const bool everyFirst = int(h.firstBeep.size()) == int(s.countdowns.size());
    report.Add("first beep after Start, heard - (Start + 500 ms + fixed delay), " + how + ", each countdown",
               h.firstBeep.empty() ? QStringLiteral("none heard") : List(h.firstBeep) + " ms", "within +-2 ms each",
               everyFirst && WorstAbs(h.firstBeep) <= 2);

    if (loaded)
        return;
    // The start sound and its tick's beep start in the same mix, so the
    // mixer tells their distance exactly; in the recording the beep, which
    // starts with it, hides a start sound that comes late.
    std::vector<double> inMix, tickToMixed;
    for (const CountdownRecord& c : s.countdowns) {
        if (!c.startSound || c.ticks.empty())
            continue;
        std::optional<CountdownRecord::Mixed> lastBeep;
        for (const auto& b : c.beeps)
            if (b.kind == lumarek::Beep::Simple)
                lastBeep = b;
        if (lastBeep)
            inMix.push_back(Ms(MixedAt(*c.startSound) - MixedAt(*lastBeep)));
        tickToMixed.push_back(Ms(MixedAt(*c.startSound) - c.ticks.back()));
    }
    const QString startTarget = "within +-1 ms";
    report.Add("start sound onset - its tick's heard beat (the beep before + 500 ms), heard",
               h.startSound.empty() ? "none heard" : List(h.startSound) + " ms", startTarget,
               !h.startSound.empty() && WorstAbs(h.startSound) <= 1);
    report.Note("start sound onset - Start - its tick's time - the series' fixed delay, heard",
                h.startSoundOnSeriesGrid.empty() ? "none heard" : List(h.startSoundOnSeriesGrid) + " ms");
    report.Add("start sound onset - its tick's beep, in the mix", inMix.empty() ? "none mixed" : List(inMix) + " ms",
               startTarget, !inMix.empty() && WorstAbs(inMix) <= 1);
    if (!tickToMixed.empty())
        report.Note("start sound: its first sample in the mix - its tick, worst", Fixed(Summarise(tickToMixed).max, 1) + " ms");
    const Summary queue = Summarise(s.serverQueue);
    if (queue.count > 0 && queue.max > 0)
        report.Note("sound server: queued before output, median / p99",
                    Fixed(queue.median, 1) + " / " + Fixed(queue.p99, 1) + " ms (asked for "
                        + QString::number(AudioOut::ServerLatencyMs) + ")");
}

// Tick -> heard, from the recording against the yardstick's clicks in it.
void ReportTickToHeard(Report& report, const Series& s, const QString& how)
{
    const QString figure = "start sound and beeps, tick -> heard (by the yardstick), " + how + ": median / worst";
    const QString target = "<= 5 ms";
    const HeardFigures& h = s.heard;
    if (h.recorderLatency.empty()) {
        report.Missing(figure, s.yardstick.empty() ? "the yardstick's stream did not play" : "the yardstick's clicks were not heard",
                       target);
        return;
    }
    const Summary recorder = Summarise(h.recorderLatency);
    report.Note("yardstick, " + how + ": its clicks heard - (their time + the lead), median / spread",
                Fixed(recorder.median, 2) + " / " + Fixed(recorder.max - recorder.min, 2) + " ms ("
                    + QString::number(recorder.count) + " of " + QString::number(s.yardstick.size()) + ")");
    if (h.tickToHeard.empty()) {
        report.Missing(figure, "no beep heard", target);
        return;
    }
    // Beeps laid a beat apart on one stream are heard so; a recording that
    // lost frames is not, and its times are no yardstick.
    constexpr double YardstickSpreadLimit = 2;
    if (recorder.max - recorder.min > YardstickSpreadLimit) {
        report.Missing(figure, "the yardstick's clicks spread by " + Fixed(recorder.max - recorder.min, 1) + " ms in this recording",
                       target);
        return;
    }
    const Summary t = Summarise(h.tickToHeard);
    const double worst = std::max(std::abs(t.min), std::abs(t.max));
    report.Add(figure,
               Fixed(t.median, 2) + " / " + Fixed(t.max, 2) + " ms (least " + Fixed(t.min, 2) + ", "
                   + QString::number(t.count) + " sounds)",
               target, worst <= 5);
}

// A gap in this process's running (a SIGSTOP), seen by a thread that looks
// every millisecond.
class StallWatch {
public:
    StallWatch()
        : thread_([this] {
              Nanos last = SteadyNow();
              while (!stop_) {
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
                  const Nanos now = SteadyNow();
                  if (now - last > std::chrono::milliseconds(100)) {
                      const std::lock_guard guard(lock_);
                      gaps_.emplace_back(last, now);
                  }
                  last = now;
              }
          })
    {
    }
    ~StallWatch()
    {
        stop_ = true;
        thread_.join();
    }
    // The first gap that ends after `after`.
    std::optional<std::pair<Nanos, Nanos>> GapAfter(Nanos after) const
    {
        const std::lock_guard guard(lock_);
        for (const auto& gap : gaps_)
            if (gap.second > after)
                return gap;
        return std::nullopt;
    }

private:
    mutable std::mutex lock_;
    std::vector<std::pair<Nanos, Nanos>> gaps_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Countdowns during which the whole program is stopped (SIGSTOP) for each of
// `stalls` in turn, half a beat after its sixth tick, and then goes on
// (SIGCONT), as when a machine is suspended or a debugger holds it. After the
// resume the sounds whose time went by meanwhile are not heard, and the next
// lie on the countdown's grid.
void StallSeries(Report& report, TForm1& window, const SoundRunOptions& options)
{
    using namespace std::chrono_literals;
    const std::vector<double> stalls{0.6, 3.0};
    Listening listening(options.workFolder, "stall");
    StallWatch watch;
    std::vector<std::unique_ptr<ChildProcess>> stoppers;
    std::vector<Nanos> stopAsked(stalls.size());
    const TickHook stopAfterSixth = [&](int countdown, int ticks) {
        if (ticks != 6 || countdown >= int(stalls.size()))
            return;
        QTimer::singleShot(250, &window, [&, countdown] {
            stopAsked[std::size_t(countdown)] = SteadyNow();
            // Another process, which runs on while this one is stopped.
            stoppers.push_back(std::make_unique<ChildProcess>(
                std::vector<std::string>{"sh", "-c", "kill -STOP $0; sleep $1; kill -CONT $0", std::to_string(getpid()),
                                         QString::number(stalls[std::size_t(countdown)]).toStdString()},
                "/dev/null"));
        });
    };
    // Room for the ticks that go by while stopped.
    const int ticks = std::max(options.ticks, 24);
    const std::vector<CountdownRecord> countdowns =
        RunCountdowns(window, int(stalls.size()), ticks, 30s, Nanos(0), stopAfterSixth);
    WaitUntil([] { return false; }, 1500ms);
    const std::vector<Onset> onsets = listening.Onsets();
    for (std::size_t i = 0; i < stalls.size(); ++i) {
        const QString figure = "process stopped " + QString::number(stalls[i]) + " s mid-countdown, then went on: heard after";
        const QString target = "no beep at the resume; the next on the grid (<= 1 ms)";
        const auto gap = i < countdowns.size() && stopAsked[i] > Nanos(0) ? watch.GapAfter(stopAsked[i]) : std::nullopt;
        if (!gap) {
            report.Missing(figure, "the process was not seen stopped", target);
            continue;
        }
        const StallHeard h = ReadStall(onsets, countdowns[i], gap->first, gap->second);
        if (!h.problem.isEmpty() || h.after == 0) {
            report.Missing(figure, h.problem.isEmpty() ? QStringLiteral("nothing heard after the resume") : h.problem,
                           target);
            continue;
        }
        const QString atResume =
            h.atResume ? "a beep " + Fixed(*h.atResume, 0) + " ms after the resume" : QStringLiteral("none at the resume");
        report.Add(figure,
                   atResume + "; " + QString::number(h.after) + " after, off the grid " + Fixed(h.offGridMax, 2)
                       + " ms at most, the first " + Fixed(h.firstAfter.value_or(NAN), 0) + " ms after the resume (stopped "
                       + Fixed(Ms(gap->second - gap->first), 0) + " ms)",
                   target, !h.atResume && h.offGridMax <= 1);
        std::fprintf(stderr, "stall %s s: %d heard before, %d after, off the grid: %s\n",
                     qPrintable(QString::number(stalls[i])), h.before, h.after, qPrintable(h.details.join(' ')));
    }
}

void CountdownCpu(Report& report, const Series& s)
{
    Nanos cpu{}, length{};
    std::map<QString, Nanos> byThread;
    for (const CountdownRecord& c : s.countdowns) {
        cpu += c.cpu;
        length += c.length;
        for (const auto& [name, used] : c.cpuByThread)
            byThread[name] += used;
    }
    if (length <= Nanos{}) {
        report.Missing("countdown 20 s: our CPU", "no countdown ran", "<= 0.31 s");
        return;
    }
    const double per20 = lumarek::Seconds(cpu) * 20 / lumarek::Seconds(length);
    report.Add("countdown 20 s: our CPU", Fixed(per20, 3) + " s", "<= 0.31 s", per20 <= 0.31);
    for (const auto& [name, used] : byThread)
        report.Note("  countdown CPU, thread \"" + name + "\"", Fixed(lumarek::Seconds(used) * 20 / lumarek::Seconds(length), 3) + " s");
}

} // namespace

int RunSoundBenchmark(int argc, char** argv, const SoundRunOptions& options, const SoundServer& server,
                      const QString& jsonFile)
{
    auto listening = std::make_unique<Listening>(options.workFolder, "idle");
    LumarekProgram program(argc, argv);
    TForm1& window = program.MainWindow();
    QTimer::singleShot(0, &window, [&] {
        using namespace std::chrono_literals;
        Report report;
        // Countdowns start as soon as the window is up, as a racer may.
        WaitUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }, 5s);
        const Series idle = RunSeries(window, options, std::move(listening), 0);
        MeasureIdle(report, window, server, std::chrono::seconds(options.idleSeconds));
        CountdownCpu(report, idle);
        ReportSeries(report, idle, "idle", false);
        ReportTickToHeard(report, idle, "idle");
        const Series loaded =
            RunSeries(window, options, std::make_unique<Listening>(options.workFolder, "loaded"), options.loadThreads);
        const QString loadedHow = QString("loaded, %1 busy threads").arg(options.loadThreads);
        ReportSeries(report, loaded, loadedHow, true);
        ReportTickToHeard(report, loaded, loadedHow);
        const Series held = RunSeries(window, options, std::make_unique<Listening>(options.workFolder, "held"), 0, 400ms);
        ReportSeries(report, held, "the window thread held 0.4 s across every 5th tick", true, true);
        StallSeries(report, window, options);
        MeasureIdle(report, window, server, std::chrono::seconds(options.idleSeconds), IdleKind::Paused);
        report.Save(jsonFile);
        window.close();
    });
    return program.Run();
}

} // namespace bench
