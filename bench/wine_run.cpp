// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "wine_run.h"
#include "countdowns.h"
#include "fault_rows.h"
#include "heard_figures.h"
#include "heard_report.h"
#include "idle_cost.h"
#include "process_figures.h"
#include "report.h"
#include "stats.h"
#include "yardstick.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <ctime>
#include <map>
#include <memory>
#include <thread>

using lumarek::Nanos;
using lumarek::SteadyNow;
using namespace std::chrono_literals;

namespace bench {

namespace {

// Counts from 1970 like UnixNanos in the Windows program, so times told there and times read here
// can be subtracted directly.
long long WallNanos()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

// A time the Windows program told on the wall clock, on our steady clock:
// the two run at the same rate here, so one offset read now does.
Nanos OnSteadyClock(long long wall) { return SteadyNow() + Nanos(wall - WallNanos()); }

// The lines a file has had appended since the last call.
class LineReader {
public:
    // The file need not exist yet: nothing is opened until Next().
    explicit LineReader(QString file) : file_(std::move(file)) {}
    QStringList Next()
    {
        // The file is opened afresh on each call and read from where the last one stopped. A
        // failed open or seek leaves read_ alone, so the next call tries the same place again.
        QFile in(file_);
        if (!in.open(QIODevice::ReadOnly) || !in.seek(read_))
            return {};
        // A write may be caught halfway: "tick\t17" without its newline stays in pending_ and is
        // completed by the bytes of a later call, so no caller gets half a number.
        pending_ += in.readAll();
        read_ = in.pos();
        QStringList lines;
        // The newline goes with its line, and a carriage return from the Windows side is dropped,
        // so that the last value on a line compares cleanly, as in value == "1".
        for (qsizetype end; (end = pending_.indexOf('\n')) >= 0; pending_.remove(0, end + 1))
            lines << QString::fromUtf8(pending_.left(end)).remove('\r');
        return lines;
    }

private:
    QString file_;
    qint64 read_ = 0;
    QByteArray pending_;
};

// The process among `root` and its descendants whose command line names
// `exe`: of those (a launcher may stay), the one with the most threads.
pid_t ProcessRunning(pid_t root, const QString& exe)
{
    // Parents are gathered in one pass over /proc first, since a process's ancestry can be
    // followed only once the entries above it are known.
    std::map<pid_t, pid_t> parent;
    for (const QString& id : QDir("/proc").entryList(QDir::Dirs)) {
        QFile stat("/proc/" + id + "/stat");
        if (id.toInt() <= 0 || !stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // The command name stands in parentheses and may itself hold spaces or brackets, so the
        // fields are split after the last one. From "42 (a b) S 7 1" this leaves "S", "7", "1",
        // and value(1) is the parent, 7.
        const QList<QByteArray> after = text.mid(text.lastIndexOf(')') + 2).split(' ');
        parent[pid_t(id.toInt())] = pid_t(after.value(1).toInt());
    }
    pid_t found = 0;
    qsizetype threads = 0;
    for (const auto& [pid, up] : parent) {
        bool ours = false;
        // Climbs from the process towards init; root itself counts as ours. A parent that is not
        // in the map ends the climb with 0.
        for (pid_t p = pid; p > 1 && !ours; p = parent.count(p) ? parent[p] : 0)
            ours = p == root;
        QFile cmdline(QString("/proc/%1/cmdline").arg(pid));
        if (!ours || !cmdline.open(QIODevice::ReadOnly) || !cmdline.readAll().contains(exe.toUtf8()))
            continue;
        const qsizetype count =
            QDir(QString("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
        // With equal counts the lower pid stays, as the map runs in pid order. If nothing matches,
        // found remains 0, which callers take as not running.
        if (count > threads) {
            found = pid;
            threads = count;
        }
    }
    return found;
}

// One start of the Windows program to its first paint: from the moment wine
// is started, ms; from the process's making, ms; its peak memory, MB.
struct Startup {
    double wall, inner, mb;
};
// Times one run from outside and takes the inner figures from the line the program prints. Gives
// nothing if wine fails to start, takes over a minute or prints no such line.
std::optional<Startup> StartOnce(const QString& exe, const QString& kind)
{
    // Read before wine is launched, so the wall figure includes Wine's own start as well as the
    // program's.
    const long long t0 = WallNanos();
    QProcess wine;
    wine.setProcessChannelMode(QProcess::SeparateChannels);
    wine.start("wine", {exe, "--startup", kind});
    if (!wine.waitForFinished(60000))
        return std::nullopt;
    // Looks for four words such as "painted 1700000000500000000 320.00 24.50". With t0 half a
    // second before that paint, wall becomes 500 ms, while inner is 320 ms and mb 24.5.
    for (const QByteArray& line : wine.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> words = line.trimmed().split(' ');
        if (words.size() == 4 && words[0] == "painted")
            return Startup{double(words[1].toLongLong() - t0) / 1e6, words[2].toDouble(), words[3].toDouble()};
    }
    return std::nullopt;
}

void MeasureStartups(Report& report, const WineRunOptions& options)
{
    // The first start of all only fills the caches.
    StartOnce(options.exe, "app");
    StartOnce(options.exe, "bare");
    std::map<QString, std::vector<Startup>> seen;
    // The two kinds take turns, so a slow drift in the machine's speed falls on both. A failed
    // start just leaves its kind one sample short.
    for (int i = 0; i < options.startups; ++i)
        for (const QString kind : {"app", "bare"})
            if (const auto s = StartOnce(options.exe, kind))
                seen[kind].push_back(*s);
    // One helper serves all the fields through a pointer to member. Without samples Summarise
    // gives NAN; with four, lround(1.5) picks index 2, the upper of the middle two.
    const auto median = [&](const QString& kind, double Startup::*field) {
        std::vector<double> v;
        for (const Startup& s : seen[kind])
            v.push_back(s.*field);
        return Summarise(v).median;
    };
    const auto figures = [&](const QString& what, double Startup::*field, const QString& unit) {
        report.Note(what + ": Lumarek, median", Fixed(median("app", field), 1) + ' ' + unit);
        report.Note(what + ": bare window with a label", Fixed(median("bare", field), 1) + ' ' + unit);
        // 330 ms against 300 ms is 1.10 and meets the target. If either kind has no samples the
        // ratio is NAN, whose comparison is false, so the row cannot pass by accident.
        const double ratio = median("app", field) / median("bare", field);
        report.Add(what + " / bare window with a label, medians", Fixed(ratio, 2) + " x", "<= 1.15 x", ratio <= 1.15);
    };
    report.Note("start-ups of each, under Wine", QString("%1 and %2").arg(seen["app"].size()).arg(seen["bare"].size()));
    figures("start-up to first paint", &Startup::wall, "ms");
    report.Note("start-up to first paint, from the process's making: Lumarek, median",
                Fixed(median("app", &Startup::inner), 1) + " ms");
    figures("peak memory at first paint", &Startup::mb, "MB");
}

// What the Windows program told of its series.
struct WineSeries {
    // In the order they ran; a tick or end line belongs to the last one.
    std::vector<CountdownRecord> countdowns;
};

// Both on our steady clock: stopped is read just before SIGSTOP is sent, resumed just after
// SIGCONT.
struct Stall {
    Nanos stopped{}, resumed{};
};

// The fault rows under Wine: each asked of the Windows program in a file of
// the work folder once the recording listens, run by it (its presses too),
// the server upset from here.
class WineRows {
public:
    // Holds references only, so the reader, process, server and options must outlive it. The
    // reader is the event loop's own: lines taken here are not seen there.
    WineRows(LineReader& reader, const ChildProcess& wine, const SoundServer& server, const WineRunOptions& options)
        : reader_(reader), wine_(wine), server_(server), options_(options)
    {
    }
    // The callbacks capture this, so the driver must not be used after the WineRows is gone.
    RowDriver Driver()
    {
        return {[this](RowRun& run) { Run(run); }, [this](Nanos wait) { return Settle(wait); }};
    }
    // Asks for no more rows.
    void End() { Ask("end"); }

private:
    // The program counts its rows from 1 and opens each number once, in order, so every request
    // must use up exactly one number. "end" takes the next one too: it does not parse as a tick
    // count, which ends the program's loop.
    void Ask(const QString& row)
    {
        const QString file = options_.workFolder + QString("/row.%1").arg(++asked_);
        // The program reads row.N as soon as the name exists, and would take a half-written file
        // for the end. The text is therefore written under another name, closed so that it is
        // flushed, and then renamed.
        QFile out(file + ".part");
        if (out.open(QIODevice::WriteOnly))
            out.write((row + '\n').toUtf8());
        out.close();
        QFile::rename(file + ".part", file);
    }
    // Asks for one row and fills run from the program's lines until "row end", the program's exit
    // or the time limit.
    void Run(RowRun& run)
    {
        const FaultRow& row = run.row;
        // Stop and Pauza are pressed inside the program; for any other upset it is told "none" and
        // just counts down.
        const char* press = row.upset == Upset::Stop ? "stop" : row.upset == Upset::Pauza ? "pauza" : "none";
        // "24 stop 0 100" means 24 ticks and Stop pressed 100 ms before the release; a beat other
        // than 0 is counted from Start instead.
        Ask(QString("%1 %2 %3 %4").arg(row.ticks).arg(press).arg(row.release ? 0 : UpsetBeat).arg(row.beforeMs));
        std::thread upsets;
        // The program gives up on a countdown after ticks + 16 intervals, so 40 leaves it room to
        // tell its end: for 24 ticks, 64 intervals here against 40 there.
        const Nanos limit = SteadyNow() + (row.ticks + 40) * lumarek::TickInterval;
        for (bool ended = false; !ended && wine_.Running() && SteadyNow() < limit;) {
            std::this_thread::sleep_for(2ms);
            for (const QString& line : reader_.Next()) {
                // The value keeps any further tabs, as a "pressed" line carries two values.
                const QString name = line.section('\t', 0, 0), value = line.section('\t', 1);
                CountdownRecord& c = run.countdown;
                if (name == "countdown") {
                    c.start = OnSteadyClock(value.toLongLong());
                } else if (name == "release") {
                    run.release = value.toInt();
                } else if (name == "tick") {
                    // The release line comes before the first tick, so run.release is set when the
                    // upset's moment is worked out. The thread is started at the first tick alone;
                    // assigning over one still joinable would end the program.
                    c.ticks.push_back(OnSteadyClock(value.toLongLong()));
                    // From the first tick, as on Linux.
                    if (c.ticks.size() == 1)
                        upsets = UpsetServer(run, UpsetMoment(run, c.start), server_, options_.workFolder);
                } else if (name == "pressed") {
                    // The first value is the moment of the press, the second whether the countdown
                    // had passed its release when the press was told.
                    run.upsetAt = OnSteadyClock(value.section('\t', 0, 0).toLongLong());
                    run.releaseShown = value.section('\t', 1) == "1";
                    // Asked at once, while the sink still holds about what it held at the press.
                    run.sinkLatencyMs = server_.SinkLatencyMs();
                } else if (name == "box") {
                    c.boxes << value;
                } else if (name == "end") {
                    c.length = OnSteadyClock(value.toLongLong()) - c.start;
                } else if (name == "row end") {
                    ended = true;
                }
            }
        }
        // The thread was handed run, so it must finish before the caller reads the row. If no tick
        // came there is nothing to join.
        if (upsets.joinable())
            upsets.join();
    }
    // Gathers boxes that turn up after a row has ended. It reads at least once even for a zero
    // wait, and other lines met here are dropped.
    QStringList Settle(Nanos wait)
    {
        QStringList boxes;
        const Nanos until = SteadyNow() + wait;
        do {
            for (const QString& line : reader_.Next())
                if (line.section('\t', 0, 0) == "box")
                    boxes << line.section('\t', 1);
            std::this_thread::sleep_for(10ms);
        } while (SteadyNow() < until);
        return boxes;
    }

    LineReader& reader_;
    const ChildProcess& wine_;
    const SoundServer& server_;
    const WineRunOptions& options_;
    // The last number used; 0 makes the first request row.1.
    int asked_ = 0;
};

// Stop and the faults under Wine, beside Wine's targets: a new stream's
// beats within 2 ms of the grid; after a press no more than the output's
// buffer, `bufferMs`.
void RunFaultRows(Report& report, WineRows& rows, const QString& workFolder, double bufferMs)
{
    // The limit after a press is the same for all rows, so the function ignores its row.
    const FaultTargets targets{2, [bufferMs](const RowRun&) { return bufferMs; },
                               "<= the output's buffer (" + Fixed(bufferMs, 1)
                                   + " ms) each; never a start sound the window did not show"};
    const std::vector<RowRun> stops = RunRows(StopPlan(), rows.Driver(), workFolder, "stop");
    // The largest reading of the rows; one without a reading counts as 0.
    double sinkPart = 0;
    for (const RowRun& run : stops)
        sinkPart = std::max(sinkPart, run.sinkLatencyMs.value_or(0));
    report.Note("Stop: what the sink held at the press (pactl), and the output's buffer",
                Fixed(sinkPart, 1) + " + " + Fixed(bufferMs, 1) + " ms");
    ReportStopRows(report, stops, targets);
    ReportFaultRows(report, RunRows(FaultPlan(), rows.Driver(), workFolder, "faults"), targets);
    // Must follow the last row: the program is waiting for the next file, and this lets it go on
    // to "done".
    rows.End();
}

} // namespace

// Start-ups come first, before anything records. Then one recording takes in the yardstick and the
// program's series, while the loop below follows the event log and acts on it; the sound is read
// from the file afterwards. Returns 1 if the recorder gets no data or the report cannot be saved;
// a missed target does not change the result.
int RunWineBenchmark(const WineRunOptions& options, const SoundServer& server, const QString& jsonFile)
{
    Report report;
    MeasureStartups(report, options);

    const QString recordingFile = options.workFolder + "/wine.raw";
    // Held by pointer so that it can be ended before the idle costs are counted.
    auto recording = std::make_unique<OutputRecording>(recordingFile);
    if (!recording->WaitForData(5s)) {
        report.Missing("the recording of the null sink", "the recorder got no data from its monitor", "");
        report.Save(jsonFile);
        return 1;
    }
    const Nanos began = SteadyNow() - 12ms; // the recorder's own latency, about; the yardstick finds the rest
    // Before the program, into the same recording: what the recorder adds
    // holds for the whole of it.
    const std::vector<Nanos> yardstick = PlayYardstickClicks(YardstickClicks);

    const QString events = options.workFolder + "/wine-events.log";
    std::vector<std::string> command{"wine",    options.exe.toStdString(),
                                     "--runs",  std::to_string(options.countdowns),
                                     "--ticks", std::to_string(options.ticks),
                                     "--idle",  std::to_string(options.idleSeconds)};
    if (options.faults)
        command.insert(command.end(), {"--faults", options.workFolder.toStdString()});
    const ChildProcess wine(command, events.toStdString());
    LineReader reader(events);
    WineRows rows(reader, wine, server, options);
    // Stays NAN until the "device buffer" line, which the program prints ahead of its series and
    // so well before "faults begin".
    double bufferMs = NAN; // the output's, as the program opened it
    std::map<QString, WineSeries> series;
    // Countdown, tick and end lines do not name their series; they go to the one last announced.
    QString current;
    std::unique_ptr<CpuLoad> load;
    std::vector<Stall> stalls;
    std::optional<double> rate; // of the recording, read before it ends
    pid_t program = 0;
    bool done = false;
    const Nanos limit = SteadyNow() + (options.faults ? 30min : 20min);
    while (!done && wine.Running() && SteadyNow() < limit) {
        std::this_thread::sleep_for(2ms);
        for (const QString& line : reader.Next()) {
            const QString name = line.section('\t', 0, 0), value = line.section('\t', 1);
            // Searched for once there is a line to read, as the program must then have been
            // running, and again at later lines until found.
            if (!program)
                program = ProcessRunning(wine.Pid(), QFileInfo(options.exe).fileName());
            if (name == "series") {
                current = value;
                // The program waits 500 ms after naming the series, which gives the load time to
                // come up before the first Start.
                if (current == "loaded" && options.loadThreads > 0)
                    load = std::make_unique<CpuLoad>(options.loadThreads);
            } else if (name == "series end") {
                load.reset();
            } else if (name == "countdown") {
                series[current].countdowns.push_back({});
                series[current].countdowns.back().start = OnSteadyClock(value.toLongLong());
            } else if (name == "tick" && !series[current].countdowns.empty()) {
                series[current].countdowns.back().ticks.push_back(OnSteadyClock(value.toLongLong()));
            } else if (name == "end" && !series[current].countdowns.empty()) {
                CountdownRecord& c = series[current].countdowns.back();
                c.length = OnSteadyClock(value.toLongLong()) - c.start;
            } else if (name == "stall" && program && std::size_t(value.toInt()) < StallSeconds.size()) {
                // Half a beat after the sixth tick, as on Linux.
                std::this_thread::sleep_for(250ms);
                // While this sleeps and holds the process, no lines are read. They wait in the
                // log, and as each carries its own wall time, reading them late does not move
                // them.
                Stall stall{SteadyNow(), {}};
                ::kill(program, SIGSTOP);
                std::this_thread::sleep_for(std::chrono::duration<double>(StallSeconds[std::size_t(value.toInt())]));
                ::kill(program, SIGCONT);
                stall.resumed = SteadyNow();
                stalls.push_back(stall);
            } else if ((name == "idle begins" || name == "paused begins") && !program) {
                report.Missing(name == "idle begins" ? "idle: context switches, all our threads"
                                                     : "idle and paused: context switches, all our threads",
                               "the Wine process running the program was not found", "<= 50");
            } else if (name == "idle begins" || name == "paused begins") {
                // Runs at the first of the two idle phases; by the second the recording is already
                // gone. The rate has to be asked for while the recorder still exists.
                if (recording) {
                    rate = recording->FramesPerSecond();
                    recording.reset(); // its streams would keep the server busy
                }
                const QString idle = (name == "idle begins" ? "idle " : "idle and paused ")
                    + QString::number(options.idleSeconds) + " s";
                if (value == "1")
                    report.Note(idle + ": our stream", "still open when it began");
                std::this_thread::sleep_for(1s); // the line's own write settles
                // The list is taken once, so the counts before and after cover the same processes.
                const std::vector<pid_t> serverProcesses = server.Processes();
                const auto before = ThreadsOf(program);
                const ProcessCount serverBefore = CountOf(serverProcesses);
                // The program stays idle two seconds longer than asked. With 10 s, counting runs
                // from about second 1 to second 11 of its 12, clear of the lines written at either
                // end.
                std::this_thread::sleep_for(std::chrono::seconds(options.idleSeconds));
                const auto threads = Between(before, ThreadsOf(program));
                const ProcessCount serverAfter = CountOf(serverProcesses);
                Nanos ours{};
                for (const ThreadDelta& t : threads)
                    ours += t.cpu;
                ReportIdle(report, idle, threads, ours,
                           {serverAfter.cpu - serverBefore.cpu, serverAfter.switches - serverBefore.switches});
            } else if (name == "device buffer") {
                report.Note("device buffer, as the program opens it", value);
                // "1323 frames = 30.0 ms, ..."
                bufferMs = value.section(" = ", 1).section(' ', 0, 0).toDouble();
            } else if (name == "faults begin") {
                // Blocks until all the rows are done, reading the same log meanwhile; this loop
                // then goes on to the "done" line.
                RunFaultRows(report, rows, options.workFolder, bufferMs);
            } else if (name == "done") {
                done = true;
            }
        }
    }
    // Ends a load left over when the program stopped in the middle of the loaded series, so it
    // does not run on during the reading below.
    load.reset();
    if (!done)
        report.Note("the Windows program", program ? "did not finish in time" : "never ran");

    // True only if no idle phase was reached.
    if (recording)
        rate = recording->FramesPerSecond();
    recording.reset();

    // Without a measured rate the recording is taken to have run at its nominal one.
    const double framesPerSecond = rate.value_or(OutputRecording::Rate);
    // By the names the Windows program gives its series.
    const std::vector<std::pair<QString, SeriesKind>> heardSeries{{"idle", SeriesKind::Idle},
                                                                  {"loaded", SeriesKind::Loaded},
                                                                  {"held", SeriesKind::Held}};
    // A series that never ran yields an empty entry here; ReportTicks is still told of it, but the
    // recording is not searched.
    for (const auto& [key, kind] : heardSeries) {
        const QString how = SeriesHow(kind, options.loadThreads);
        const WineSeries& s = series[key];
        ReportTicks(report, s.countdowns, how, kind, WineTargets);
        if (s.countdowns.empty())
            continue;
        const HeardFigures heard = ReadHeard(recordingFile, began, framesPerSecond, s.countdowns, yardstick);
        ReportHeard(report, heard, s.countdowns.size(), rate, how, kind, WineTargets);
        // In the held series the window thread sleeps from 300 to 700 ms after a tick, so the
        // next, due at 500 ms, comes some 200 ms late. Tick to sound would then measure the hold.
        if (kind != SeriesKind::Held)
            ReportTickToHeard(report, heard, yardstick.size(), how, WineTargets);
    }
    const std::vector<Onset> onsets = HeardOnSteadyClock(recordingFile, began, framesPerSecond);
    const std::vector<CountdownRecord>& stalled = series["stall"].countdowns;
    // The n-th stall belongs to the n-th countdown of its series, so both must be there for it to
    // be read.
    for (std::size_t i = 0; i < StallSeconds.size(); ++i) {
        if (i >= stalls.size() || i >= stalled.size()) {
            ReportStall(report, StallSeconds[i], std::nullopt, "the process was not stopped", Nanos(0), WineTargets);
            continue;
        }
        ReportStall(report, StallSeconds[i], ReadStall(onsets, stalled[i], stalls[i].stopped, stalls[i].resumed), "",
                    stalls[i].resumed - stalls[i].stopped, WineTargets);
    }
    return report.Save(jsonFile) ? 0 : 1;
}

} // namespace bench
