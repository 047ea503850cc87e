// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "beat_and_sound.h"
#include "countdowns.h"
#include "fault_rows.h"
#include "heard_figures.h"
#include "heard_report.h"
#include "idle_cost.h"
#include "server_latency.h"
#include "stats.h"
#include "yardstick.h"

#include "app/linux/lumarek_program.h"
#include "sound/audio_out.h"
#include "sound/pulse/pulse_device.h"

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

// A series of countdowns recorded as heard.
struct Series {
    std::vector<CountdownRecord> countdowns;
    HeardFigures heard;
    std::vector<double> serverQueue;
    std::optional<double> recordingRate; // frames a steady second
    std::vector<Nanos> yardstick;        // when its clicks, played after the countdowns, were to be heard
    QString problem;                     // why there is nothing to read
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
        return HeardOnSteadyClock(recording_.File(), *began_,
                                  recording_.FramesPerSecond().value_or(AudioOut::SampleRate));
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

void ReportSeries(Report& report, const Series& s, const QString& how, SeriesKind kind, const HeardTargets& targets)
{
    const bool loaded = kind != SeriesKind::Idle;
    if (!s.problem.isEmpty() || s.countdowns.empty()) {
        const QString why = s.problem.isEmpty() ? QStringLiteral("no countdown ran") : s.problem;
        report.Missing("heard beat, |onset interval - 500 ms|, " + how + ": p99 / max", why, "");
        return;
    }
    ReportTicks(report, s.countdowns, how, kind, targets);
    QStringList boxes;
    for (const CountdownRecord& c : s.countdowns)
        boxes << c.boxes;
    report.Note("error boxes in the countdowns, " + how,
                boxes.isEmpty() ? QStringLiteral("none") : QString("%1: \"%2\"").arg(boxes.size()).arg(boxes.first()));
    for (std::size_t c = 0; c < s.countdowns.size(); ++c) {
        QStringList line;
        for (double error : TickErrors(s.countdowns[c]))
            line << Fixed(error, 2);
        std::fprintf(stderr, "%s countdown %zu ticks: %s\n", qPrintable(how), c + 1, qPrintable(line.join(' ')));
    }
    ReportHeard(report, s.heard, s.countdowns.size(), s.recordingRate, how, kind, targets);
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
    // Both are laid by the program, whatever the path.
    const QString startTarget = "within +-" + QString::number(LinuxTargets.startSound) + " ms";
    report.Add("start sound onset - its tick's beep, in the mix", inMix.empty() ? "none mixed" : List(inMix) + " ms",
               startTarget, !inMix.empty() && WorstAbs(inMix) <= LinuxTargets.startSound);
    if (!tickToMixed.empty())
        report.Note("start sound: its first sample in the mix - its tick, worst",
                    Fixed(Summarise(tickToMixed).max, 1) + " ms");
    const Summary queue = Summarise(s.serverQueue);
    if (queue.count > 0 && queue.max > 0)
        report.Note("sound server: queued before output, median / p99",
                    Fixed(queue.median, 1) + " / " + Fixed(queue.p99, 1) + " ms (asked for "
                        + QString::number(lumarek::PulseDevice::TargetLatencyMs) + ")");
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
void StallSeries(Report& report, TForm1& window, const SoundRunOptions& options, const HeardTargets& targets)
{
    using namespace std::chrono_literals;
    const std::vector<double>& stalls = StallSeconds;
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
    const std::vector<CountdownRecord> countdowns = RunCountdowns(window, int(stalls.size()), ticks, 30s, Nanos(0),
                                                                  stopAfterSixth);
    WaitUntil([] { return false; }, 1500ms);
    const std::vector<Onset> onsets = listening.Onsets();
    for (std::size_t i = 0; i < stalls.size(); ++i) {
        const auto gap = i < countdowns.size() && stopAsked[i] > Nanos(0) ? watch.GapAfter(stopAsked[i]) : std::nullopt;
        if (!gap) {
            ReportStall(report, stalls[i], std::nullopt, "the process was not seen stopped", Nanos(0), targets);
            continue;
        }
        ReportStall(report, stalls[i], ReadStall(onsets, countdowns[i], gap->first, gap->second), "",
                    gap->second - gap->first, targets);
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
        report.Note("  countdown CPU, thread \"" + name + "\"",
                    Fixed(lumarek::Seconds(used) * 20 / lumarek::Seconds(length), 3) + " s");
}

} // namespace

int RunSoundBenchmark(int argc, char** argv, const SoundRunOptions& options, const SoundServer& server,
                      const QString& jsonFile)
{
    auto listening = std::make_unique<Listening>(options.workFolder, "idle");
    LumarekProgram program(argc, argv, options.soundDelay);
    TForm1& window = program.MainWindow();
    const HeardTargets& targets = TargetsOf(options.path);
    QTimer::singleShot(0, &window, [&] {
        using namespace std::chrono_literals;
        Report report;
        // A box told after a countdown had ended (a start sound found lost
        // later) would wait for a user for good.
        BoxAnswer late;
        // Countdowns start as soon as the window is up, as a racer may.
        WaitUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }, 5s);
        const Series idle = RunSeries(window, options, std::move(listening), 0);
        MeasureIdle(report, window, server, std::chrono::seconds(options.idleSeconds));
        CountdownCpu(report, idle);
        const QString idleHow = SeriesHow(SeriesKind::Idle, 0);
        ReportSeries(report, idle, idleHow, SeriesKind::Idle, targets);
        ReportTickToHeard(report, idle.heard, idle.yardstick.size(), idleHow, targets);
        const Series loaded = RunSeries(window, options, std::make_unique<Listening>(options.workFolder, "loaded"),
                                        options.loadThreads);
        const QString loadedHow = SeriesHow(SeriesKind::Loaded, options.loadThreads);
        ReportSeries(report, loaded, loadedHow, SeriesKind::Loaded, targets);
        ReportTickToHeard(report, loaded.heard, loaded.yardstick.size(), loadedHow, targets);
        const Series held = RunSeries(window, options, std::make_unique<Listening>(options.workFolder, "held"), 0,
                                      400ms);
        ReportSeries(report, held, SeriesHow(SeriesKind::Held, 0), SeriesKind::Held, targets);
        StallSeries(report, window, options, targets);
        StopRows(report, window, options, server, Ms(options.soundDelay));
        if (options.faults)
            FaultRows(report, window, options, server);
        MeasureIdle(report, window, server, std::chrono::seconds(options.idleSeconds), IdleKind::Paused);
        const QStringList boxes = late.Take();
        report.Note("error boxes over the whole run, those in the countdowns too",
                    boxes.isEmpty() ? QStringLiteral("none")
                                    : QString("%1: \"%2\"").arg(boxes.size()).arg(boxes.join("\"; \"")));
        report.Save(jsonFile);
        window.close();
    });
    return program.Run();
}

} // namespace bench
