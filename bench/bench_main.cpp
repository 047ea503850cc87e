// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

// Measures the start light as a racer meets it: the beat of the real window's
// ticks, how soon the sounds reach the mixer, the beat heard in the output,
// start-up against a bare Qt window, and what the program costs while idle.
#include "support/process_memory.h"
#include "heard_beat.h"
#include "stats.h"

#include "sound/audio_out.h"
#include "core/beat_clock.h"
#include "qt/lumarek.h"
#include "qt/lumarek_application.h"
#include "qt/lumarek_help.h"
#include "app/lumarek_program.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <sys/resource.h>
#include <unistd.h>
#include <thread>
#include <vector>

using namespace lumarek;

namespace {

double Ms(Nanos n) { return Seconds(n) * 1000; }

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}


// When each of the window's ticks came.
struct TicksSeen {
    std::vector<Nanos> times;
    int count = 0;
};

class MixProbe : public MixObserver {
public:
    struct Start {
        Beep kind;
        Nanos at;
    };
    std::mutex lock;
    std::vector<Start> beeps;
    std::vector<Nanos> startSounds;
    std::vector<Nanos> buffers;
    void BeepStarted(Beep kind, Nanos callbackTime, int) override
    {
        const std::lock_guard guard(lock);
        beeps.push_back({kind, callbackTime});
    }
    void StartSoundStarted(Nanos callbackTime, int) override
    {
        const std::lock_guard guard(lock);
        startSounds.push_back(callbackTime);
    }
    void BufferMixed(Nanos callbackTime) override
    {
        const std::lock_guard guard(lock);
        buffers.push_back(callbackTime);
    }
};

// Busy threads for a loaded run, ended by the benchmark or by their deadline.
class CpuLoad {
public:
    CpuLoad(int threads, Nanos limit)
    {
        const Nanos deadline = SteadyNow() + limit;
        for (int i = 0; i < threads; ++i)
            workers_.emplace_back([this, deadline] {
                setpriority(PRIO_PROCESS, id_t(gettid()), 0); // other programs', not the beat's
                volatile std::uint64_t x = 0;
                while (!stop_.load(std::memory_order_relaxed) && SteadyNow() < deadline)
                    for (int k = 0; k < 100000; ++k)
                        x = x + k;
            });
    }
    ~CpuLoad()
    {
        stop_ = true;
        for (auto& w : workers_)
            w.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> workers_;
};

// What the sound server holds of our stream before it is heard: its queue and
// the sink's, as `pactl` reports them, sampled while the countdowns run.
class ServerLatency {
public:
    explicit ServerLatency(const char* application)
        : worker_([this, application] {
              while (!stop_.load()) {
                  Sample(application);
                  std::this_thread::sleep_for(std::chrono::milliseconds(200));
              }
          })
    {
    }
    ~ServerLatency()
    {
        stop_ = true;
        worker_.join();
    }
    std::vector<double> Milliseconds()
    {
        const std::lock_guard guard(lock_);
        return ms_;
    }

private:
    void Sample(const char* application)
    {
        FILE* pactl = popen("pactl list sink-inputs 2>/dev/null", "r");
        if (!pactl)
            return;
        // Each sink input lists its latencies before its properties.
        double buffer = 0, sink = 0;
        char line[512];
        const QByteArray ours = QByteArray("application.name = \"") + application + '"';
        while (std::fgets(line, sizeof line, pactl)) {
            const QByteArray text = QByteArray(line).trimmed();
            long long usec = 0;
            if (std::sscanf(text.constData(), "Buffer Latency: %lld usec", &usec) == 1)
                buffer = double(usec) / 1000;
            else if (std::sscanf(text.constData(), "Sink Latency: %lld usec", &usec) == 1)
                sink = double(usec) / 1000;
            else if (text == ours) {
                const std::lock_guard guard(lock_);
                ms_.push_back(buffer + sink);
            }
        }
        pclose(pactl);
    }

    std::atomic<bool> stop_{false};
    std::mutex lock_;
    std::vector<double> ms_;
    std::thread worker_;
};

void WaitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    QTimer wake; // so that the wait notices the time limit
    wake.start(100);
    while (!done() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

struct Row {
    QString name;
    Summary s;
    QString unit;
    QString target;
};

struct Report {
    std::vector<Row> rows;
    QJsonObject json;
    void Add(const QString& name, const Summary& s, const QString& unit, const QString& target = {})
    {
        rows.push_back({name, s, unit, target});
        json[name] = QJsonObject{{"min", s.min}, {"median", s.median}, {"p99", s.p99}, {"max", s.max},
                                 {"count", s.count}, {"unit", unit}};
    }
    void Add(const QString& name, double value, const QString& unit, const QString& target = {})
    {
        Summary s;
        s.min = s.median = s.p99 = s.max = value;
        s.count = 1;
        rows.push_back({name, s, unit, target});
        json[name] = QJsonObject{{"value", value}, {"unit", unit}};
    }
    void Print() const
    {
        std::printf("%-40s %10s %10s %10s %10s %6s  %-6s %s\n", "figure", "min", "median", "p99", "max", "n", "unit",
                    "target");
        for (const Row& r : rows) {
            if (r.s.count == 1)
                std::printf("%-40s %10s %10.3f %10s %10s %6d  %-6s %s\n", qPrintable(r.name), "", r.s.median, "", "",
                            1, qPrintable(r.unit), qPrintable(r.target));
            else
                std::printf("%-40s %10.3f %10.3f %10.3f %10.3f %6d  %-6s %s\n", qPrintable(r.name), r.s.min,
                            r.s.median, r.s.p99, r.s.max, r.s.count, qPrintable(r.unit), qPrintable(r.target));
        }
    }
};

// One start of the program up to its first paint, in a child process, as
// its entry point does it.
int RunStartupChild(int argc, char** argv, const QString& dataDir)
{
    QDir::setCurrent(dataDir);
    LumarekProgram program(argc, argv);
    QWidget* window = &program.MainWindow();
    struct FirstPaint : QObject {
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint && !seen) {
                seen = true;
                const Nanos at = SteadyNow();
                QTimer::singleShot(0, [at] {
                    std::printf("painted %lld rss %ld\n", static_cast<long long>(at.count()), lumarek::ProcessMemoryKb("VmHWM"));
                    std::fflush(stdout);
                    QCoreApplication::exit(0);
                });
            }
            return false;
        }
        bool seen = false;
    } firstPaint;
    window->installEventFilter(&firstPaint);
    return program.Run();
}

struct StartupFigures {
    std::vector<double> ms;
    std::vector<double> rssMb;
};

StartupFigures MeasureStartup(const QString& kind, const QString& dataDir, int runs)
{
    StartupFigures f;
    for (int i = 0; i < runs; ++i) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const Nanos before = SteadyNow();
        const QString here = QCoreApplication::applicationDirPath();
        if (kind == "app")
            child.start(QCoreApplication::applicationFilePath(), {"--startup-child", dataDir});
        else if (kind == "bare")
            child.start(here + "/lumarek_bare_window", {});
        else if (kind == "text")
            child.start(here + "/lumarek_bare_window", {"--text"});
        else
            child.start(here + "/lumarek_bare_window_sound", {"--text"});
        if (!child.waitForFinished(20000))
            continue;
        const QList<QByteArray> words = child.readAllStandardOutput().trimmed().split(' ');
        if (words.size() < 4 || words[0] != "painted")
            continue;
        f.ms.push_back(Ms(Nanos(words[1].toLongLong()) - before));
        f.rssMb.push_back(words[3].toDouble() / 1024.0);
    }
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    AudioOut::ChooseServerLatency(); // as the program's entry point does
    BeatTimer::RaiseThreadPriority();
    for (int i = 1; i + 1 < argc; ++i)
        if (QByteArray(argv[i]) == "--startup-child")
            return RunStartupChild(argc, argv, argv[i + 1]);

    LumarekApplication app(argc, argv);
    QCommandLineParser args;
    args.setApplicationDescription("Lumarek benchmark: beat, sound latency, heard beat, start-up, idle cost.");
    args.addHelpOption();
    args.addOption({"ticks", "Ticks in each countdown (1..256).", "n", "40"});
    args.addOption({"runs", "Countdowns to run.", "n", "2"});
    args.addOption({"load", "Busy threads to start during the countdowns.", "n", "0"});
    args.addOption({"idle", "Seconds of idle to measure.", "s", "10"});
    args.addOption({"startups", "Start-ups to time, of each kind.", "n", "10"});
    args.addOption({"data", "Folder with the data files.", "dir", QDir::currentPath()});
    args.addOption({"heard", "Recording of the output to read the heard beat from (raw s16 stereo 44.1 kHz), "
                             "made while this runs.", "file"});
    args.addOption({"json", "Also write the figures as JSON to this file.", "file"});
    args.process(app);
    const int ticks = std::clamp(args.value("ticks").toInt(), 1, 256);
    const int runs = std::max(1, args.value("runs").toInt());
    const int load = std::max(0, args.value("load").toInt());
    const QString dataDir = QDir(args.value("data")).absolutePath();

    Report report;
    report.json["ticks"] = ticks;
    report.json["runs"] = runs;
    report.json["load_threads"] = load;

    // Start-up first, while nothing else runs in this process.
    const StartupFigures lumarek = MeasureStartup("app", dataDir, args.value("startups").toInt());
    const StartupFigures bare = MeasureStartup("bare", dataDir, args.value("startups").toInt());
    const StartupFigures withText = MeasureStartup("text", dataDir, args.value("startups").toInt());
    const StartupFigures withSound = MeasureStartup("sound", dataDir, args.value("startups").toInt());

    QDir::setCurrent(dataDir);
    TForm1 window([] { return 0u; }); // r = 0: the release comes on the last tick
    window.show();
    MixProbe mix;
    const_cast<AudioOut&>(window.MediaPlayer()).SetMixObserver(&mix);
    TicksSeen ticksSeen;
    QObject::connect(&window.Timer(), &BeatTimer::timeout, &window, [&ticksSeen, &window] {
        ticksSeen.times.push_back(window.Timer().TickCame());
        ++ticksSeen.count;
    });
    // A sound server may hold a new stream for a second or two before it
    // runs; racers press Start a moment after the window has opened.
    WaitUntil([] { return false; }, 3000);

    std::vector<double> tickError, drift;
    std::vector<double> beepLatency, startLatency, startBuffer;
    double countdownCpu = 0, countdownSeconds = 0;
    std::vector<double> serverLatency;
    {
        ServerLatency server("Lumarek");
        std::unique_ptr<CpuLoad> busy;
        if (load > 0)
            busy = std::make_unique<CpuLoad>(load, runs * (ticks + 4) * TickInterval);
        for (int run = 0; run < runs; ++run) {
            window.Countdown().LightDelay = 0;
            window.Countdown().Time1 = TickNumber(ticks - 1);
            ticksSeen.times.clear();
            {
                const std::lock_guard guard(mix.lock);
                mix.beeps.clear();
                mix.startSounds.clear();
                mix.buffers.clear();
            }
            const double cpuBefore = CpuSeconds();
            const Nanos t0 = SteadyNow();
            window.findChild<QPushButton*>(QStringLiteral("StartStopButton"))->click();
            WaitUntil([&] { return !window.Countdown().Running; }, (ticks + 4) * 500);
            countdownCpu += CpuSeconds() - cpuBefore;
            countdownSeconds += Ms(SteadyNow() - t0) / 1000;
            const auto& t = ticksSeen.times;
            for (std::size_t k = 0; k < t.size(); ++k)
                tickError.push_back(Ms(t[k] - (t0 + Nanos::rep(k + 1) * TickInterval)));
            if (!t.empty())
                drift.push_back(Ms(t.back() - (t0 + Nanos::rep(t.size()) * TickInterval)));
            QThread::msleep(300); // let the last sounds reach the mixer
            {
                const std::lock_guard guard(mix.lock); // the audio thread waits for it
                std::size_t k = 0;
                for (const MixProbe::Start& b : mix.beeps) {
                    if (b.kind != Beep::Simple || k >= t.size())
                        continue;
                    beepLatency.push_back(Ms(b.at - t[k++]));
                }
                if (!mix.startSounds.empty() && !t.empty()) {
                    const Nanos release = t.back(), started = mix.startSounds.front();
                    startLatency.push_back(Ms(started - release));
                    startBuffer.push_back(double(std::count_if(mix.buffers.begin(), mix.buffers.end(),
                                                               [&](Nanos b) { return b > release && b <= started; })));
                }
            }
            QThread::msleep(1200); // the start sound ends
        }
        serverLatency = server.Milliseconds();
    }

    // Idle: no countdown, nothing of ours should wake up. The one timer that
    // ends the wait is the benchmark's and is not counted.
    const int idleMs = args.value("idle").toInt() * 1000;
    QEventLoop idleLoop;
    QTimer endOfIdle;
    endOfIdle.setSingleShot(true);
    QObject::connect(&endOfIdle, &QTimer::timeout, &idleLoop, &QEventLoop::quit);
    struct OtherTimers : QObject {
        QObject* ours = nullptr;
        int count = 0;
        bool eventFilter(QObject* receiver, QEvent* event) override
        {
            count += event->type() == QEvent::Timer && receiver != ours;
            return false;
        }
    } appTimers;
    appTimers.ours = &endOfIdle;
    app.installEventFilter(&appTimers);
    ticksSeen.count = 0;
    const double idleCpuBefore = CpuSeconds();
    endOfIdle.start(idleMs);
    idleLoop.exec();
    const double idleCpu = CpuSeconds() - idleCpuBefore;
    app.removeEventFilter(&appTimers);

    const double bufferMs = 1000.0 * AudioOut::BufferFrames / 44100;
    report.Add("tick error", Summarise(tickError), "ms", "max <= 2 idle, <= 5 loaded");
    report.Add("drift at the last tick", Summarise(drift), "ms", "<= 1");
    report.Add("beep: tick to first mixed buffer", Summarise(beepLatency), "ms",
               QString("scheduled %1 ms after the tick").arg(Ms(AudioOut::BeepLead)));
    report.Add("start sound: tick to first mixed buffer", Summarise(startLatency), "ms");
    report.Add("start sound: which buffer after the tick", Summarise(startBuffer), "", "1, the next one mixed");
    report.Add("audio buffer", bufferMs, "ms");
    if (!serverLatency.empty()) {
        const Summary queued = Summarise(serverLatency);
        report.Add("sound server: queued before output", queued, "ms",
                   QString("asked for %1 ms").arg(AudioOut::ServerLatencyMs));
        // The start sound waits for its buffer, which then waits behind what
        // the server holds: the queue just after a buffer was written.
        report.Add("start sound: tick to output, typical", Summarise(startLatency).median + queued.median, "ms");
        report.Add("start sound: tick to output, worst", Summarise(startLatency).max + queued.p99, "ms", "<= 15");
    }
    if (args.isSet("heard")) {
        // Beep to beep; the start sound, which starts sooner, and the gaps
        // between countdowns are left out.
        const std::vector<Onset> onsets = RecordedOnsets(args.value("heard"), 44100);
        std::vector<double> beat;
        for (std::size_t i = 1; i < onsets.size(); ++i) {
            const double gap = 1000 * (onsets[i].at - onsets[i - 1].at);
            const bool startSound = onsets[i].length > 0.5; // starts at once, not on the beat
            if (gap > 450 && gap < 550 && !startSound)
                beat.push_back(gap - 500);
        }
        report.Add("heard beat: onset interval - 500 ms", Summarise(beat), "ms", "p99 within +-2");
    }
    report.Add("start-up to first paint: Lumarek", Summarise(lumarek.ms), "ms");
    report.Add("start-up to first paint: bare Qt window", Summarise(bare.ms), "ms");
    const double startupRatio = Summarise(lumarek.ms).median / Summarise(bare.ms).median;
    report.Add("start-up ratio (medians)", startupRatio, "x", "<= 1.3");
    // What any window with words, and then the sound device, cost by themselves.
    report.Add("start-up: bare window with a label", Summarise(withText.ms), "ms");
    report.Add("start-up: the same with the sound open", Summarise(withSound.ms), "ms");
    report.Add("peak RSS at first paint: Lumarek", Summarise(lumarek.rssMb), "MB");
    report.Add("peak RSS at first paint: bare Qt window", Summarise(bare.rssMb), "MB");
    report.Add("peak RSS: bare window with a label", Summarise(withText.rssMb), "MB");
    report.Add("peak RSS: the same with the sound open", Summarise(withSound.rssMb), "MB");
    report.Add("peak RSS ratio (medians)", Summarise(lumarek.rssMb).median / Summarise(bare.rssMb).median, "x",
               "<= 1.3");
    report.Add("idle: ticks of our Timer", ticksSeen.count, "", "0");
    report.Add("idle: timer events in the process", appTimers.count, "");
    report.Add("idle: CPU per 10 s", idleCpu * 10000.0 / idleMs, "s");
    // With busy threads running, the process's CPU time is mostly theirs.
    report.Add("countdown: CPU per 20 s", countdownSeconds > 0 && load == 0 ? countdownCpu * 20 / countdownSeconds : NAN,
               "s");
    std::printf("Lumarek benchmark: %d countdown(s) of %d ticks, %d busy thread(s), %d cores\n", runs, ticks, load,
                int(std::thread::hardware_concurrency()));
    report.Print();
    if (args.isSet("json")) {
        QFile out(args.value("json"));
        if (out.open(QIODevice::WriteOnly))
            out.write(QJsonDocument(report.json).toJson());
    }
    return 0;
}
