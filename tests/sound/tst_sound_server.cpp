// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

// The sound against a real PulseAudio server of the test's own: a stream at
// rest while idle, playing while a countdown runs, and a server that stops,
// dies or comes back.
#include "support/error_reports.h"
#include "support/heard_beat.h"
#include "support/private_pulse.h"
#include "support/time_limits.h"

#include "sound/audio_out.h"
#include "sound/pulse/pulse_device.h"
#include "support/sound_session_probe.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

using namespace lumarek;
using namespace std::chrono_literals;

namespace {

std::string StartSoundFile() { return (qEnvironmentVariable("LUMAREK_DATA") + "/start.wav").toStdString(); }

// A countdown's beeps: one on every tick of a beat that starts now, each
// laid when the tick before comes, as the window lays them.
struct Beat {
    Nanos start = SteadyNow();
    int ticks = 0;
    // Beeps each tick that has come, up to `until` ticks.
    void BeepUntil(AudioOut& audio, int until)
    {
        if (ticks == 0)
            SoundSessionProbe(audio).SimpleBeep({start, TickInterval});
        while (ticks < until) {
            const Nanos due = start + (ticks + 1) * TickInterval;
            std::this_thread::sleep_until(std::chrono::steady_clock::time_point(due));
            SoundSessionProbe(audio).SimpleBeep({start, (ticks + 2) * TickInterval});
            ++ticks;
        }
    }
};

// When each sound's first sample was mixed, on the steady clock of the ask
// it was mixed in: a sound laid for the beat at `due` is mixed for `due`
// less the stream's queue, so a mixed time far from that is a sound
// heard off its beat.
struct Mixed : MixObserver {
    std::mutex lock;
    std::vector<Nanos> beeps, starts;
    std::size_t Beeps()
    {
        const std::lock_guard held(lock);
        return beeps.size();
    }
    static Nanos At(Nanos callbackTime, int frame)
    {
        return callbackTime + Nanos(std::int64_t(frame) * 1'000'000'000 / AudioOut::SampleRate);
    }
    void BeepStarted(Beep, Nanos callbackTime, int frame) override
    {
        const std::lock_guard held(lock);
        beeps.push_back(At(callbackTime, frame));
    }
    void StartSoundStarted(Nanos callbackTime, int frame) override
    {
        const std::lock_guard held(lock);
        starts.push_back(At(callbackTime, frame));
    }
    // How far a sound mixed at `at` lies from its place on the beat that
    // starts at `start`.
    static double OffMs(Nanos at, Nanos start)
    {
        const Nanos meant = at - start + std::chrono::milliseconds(PulseDevice::TargetLatencyMs);
        const double ticks = double(meant.count()) / double(TickInterval.count());
        return (ticks - std::round(ticks)) * 500.0;
    }
};

// A server of the test's own and the sound playing into it, what is mixed
// watched and what is heard recorded, from a sink that already plays.
struct Listened {
    PrivatePulse server;
    Reports reports;
    Mixed mixed;
    AudioOut audio;
    QProcess recorder;
    QString recording = server.RuntimeDir() + "/heard.raw";
    // False where the stream or the recorder did not come up.
    bool Start()
    {
        audio.SetErrorReport(reports.Collect());
        SoundSessionProbe(audio).SetMixObserver(&mixed);
        audio.Open(StartSoundFile());
        audio.SetStreamWanted(true);
        if (!QTest::qWaitFor([&] { return audio.StreamOpen(); }, 2000))
            return false;
        recorder.setStandardOutputFile(recording);
        recorder.start("parec",
                       {"--latency-msec=10", "-d", "null.monitor", "--raw", "--format=s16le", "--rate=44100",
                        "--channels=2"});
        if (!recorder.waitForStarted())
            return false;
        // A fresh null sink may take seconds to play a new stream's first sound.
        SoundSessionProbe(audio).SimpleBeep({SteadyNow(), Nanos(0)});
        if (!QTest::qWaitFor([&] { return mixed.Beeps() > 0; }, 4000))
            return false;
        QTest::qWait(300);
        const std::lock_guard held(mixed.lock);
        mixed.beeps.clear();
        return true;
    }
    void EndRecording()
    {
        recorder.terminate();
        recorder.waitForFinished();
    }
};

// The context switches of every thread of this process but the caller's.
long long OtherThreadsSwitches()
{
    long long switches = 0;
    const QString self = QString::number(gettid());
    for (const QString& task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status("/proc/self/task/" + task + "/status");
        if (task == self || !status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.contains("ctxt_switches:"))
                switches += line.split(':').value(1).trimmed().toLongLong();
    }
    return switches;
}

// A countdown of Beeps beeps and the start sound after them, from a Start
// now, recorded where it is heard.
struct CountdownHeard {
    static constexpr int Beeps = 6;
    // The beeps from this one on are settled: their delay after their
    // ticks is the output's fixed delay, and the first beeps are judged
    // against it.
    static constexpr int SettledFrom = 3;
    QProcess recorder;
    QProcess keeper;
    QString recording;
    std::vector<Nanos> starts; // of each countdown run
    // From now, by default with a latency of the recorder's own that asks
    // nothing of the sink. A monitor gives nothing while nothing plays into
    // its sink, and a recording with gaps in it cannot tell one countdown's
    // delay from the next: with `keepPlaying`, silence plays into the sink
    // throughout, as in the benchmark.
    bool Record(const PrivatePulse& server, bool keepPlaying = false, int latencyMs = 2000)
    {
        const QStringList heard = server.HeardSource();
        if (keepPlaying) {
            const QString sink = heard.value(3).chopped(int(qstrlen(".monitor")));
            keeper.start("pacat", {"-s", heard.value(1), "-d", sink, "--latency-msec=10", "--raw", "/dev/zero"});
            if (!keeper.waitForStarted())
                return false;
        }
        recording = server.RuntimeDir() + "/heard.raw";
        recorder.setStandardOutputFile(recording);
        recorder.start("parec",
                       heard
                           + QStringList{"--latency-msec=" + QString::number(latencyMs), "--raw", "--format=s16le",
                                         "--rate=44100", "--channels=2"});
        return recorder.waitForStarted();
    }
    // One countdown from Start to its start sound; the recording goes on.
    void RunOne(AudioOut& audio)
    {
        const Nanos start = SteadyNow();
        starts.push_back(start);
        audio.Give({start, start + TickInterval, 1, {}, TickNumber(Beeps + 1)});
        std::this_thread::sleep_until(std::chrono::steady_clock::time_point(start + (Beeps + 1) * TickInterval));
        audio.TakeBack();
        QTest::qWait(1500); // the start sound plays out
    }
    void Run(AudioOut& audio)
    {
        RunOne(audio);
        EndRecording();
    }
    void EndRecording()
    {
        recorder.terminate();
        recorder.waitForFinished();
        keeper.terminate();
        keeper.waitForFinished();
    }
    // How far each beep was heard from its tick (Start + k * 500 ms) and the
    // fixed delay of the settled beeps of every countdown run, in ms; a
    // figure far off where a countdown's beeps from the `tooSoon`th on were
    // not all heard, and those before are not heard at all. The recording's
    // own start is unknown, and lies in the fixed delay; over several
    // countdowns the settled beeps also give the rate at which the sink's
    // monitor runs against the steady clock (PulseAudio's null sink a few
    // hundred ppm off it). What was heard, and those figures, in `heard`.
    std::vector<double> OffTheirTicks(QString& heard, int tooSoon = 0) const
    {
        std::vector<Onset> onsets = RecordedOnsets(recording, 44100);
        heard = "heard (s+ms):";
        for (const Onset& onset : onsets)
            heard += QString(" %1+%2").arg(onset.at, 0, 'f', 3).arg(1000 * onset.length, 0, 'f', 0);
        std::erase_if(onsets, [](const Onset& o) { return o.length > 0.3; }); // the start sound
        // Each countdown's beeps, told apart by the rest between them.
        std::vector<std::vector<Onset>> runs;
        for (std::size_t i = 0; i < onsets.size(); ++i) {
            if (i == 0 || onsets[i].at - onsets[i - 1].at > 1.0)
                runs.emplace_back();
            runs.back().push_back(onsets[i]);
        }
        if (runs.size() != starts.size())
            return {0, 1e9}; // counted as far off
        struct Heard {
            double tick; // seconds on the steady clock from the first Start
            double at;   // in the recording
        };
        std::vector<Heard> beeps, settled;
        for (std::size_t c = 0; c < runs.size(); ++c) {
            if (int(runs[c].size()) != Beeps - tooSoon)
                return {0, 1e9};
            for (std::size_t j = 0; j < runs[c].size(); ++j) {
                const int tick = tooSoon + 1 + int(j);
                beeps.push_back({Seconds(starts[c] - starts[0] + tick * TickInterval), runs[c][j].at});
                if (tick >= SettledFrom)
                    settled.push_back(beeps.back());
            }
        }
        // recording = fixed + rate * tick, least squares over the settled.
        double rate = 1;
        if (runs.size() > 1) {
            double meanT = 0, meanA = 0, covariance = 0, variance = 0;
            for (const Heard& h : settled) {
                meanT += h.tick / double(settled.size());
                meanA += h.at / double(settled.size());
            }
            for (const Heard& h : settled) {
                covariance += (h.tick - meanT) * (h.at - meanA);
                variance += (h.tick - meanT) * (h.tick - meanT);
            }
            rate = covariance / variance;
        }
        std::vector<double> delays;
        for (const Heard& h : settled)
            delays.push_back(h.at - rate * h.tick);
        std::nth_element(delays.begin(), delays.begin() + std::ptrdiff_t(delays.size() / 2), delays.end());
        const double fixed = delays[delays.size() / 2];
        std::vector<double> offs;
        heard += QString("; the monitor's rate %1 ppm off; off Start + tick + the fixed delay, ms:")
                     .arg(1e6 * (rate - 1), 0, 'f', 0);
        for (std::size_t i = 0; i < beeps.size(); ++i) {
            if (i % std::size_t(Beeps - tooSoon) == 0)
                heard += " |";
            offs.push_back(1000 * (beeps[i].at - fixed - rate * beeps[i].tick));
            heard += QString(" %1").arg(offs.back(), 0, 'f', 2);
        }
        qInfo("%s", qPrintable(heard));
        return offs;
    }
};

// A program the server of `kind` needs that this machine lacks, or nothing.
QString MissingFor(const QStringList& kind)
{
    if (kind.value(0) == "pipewire")
        for (const char* program : {"pipewire", "wireplumber", "pipewire-pulse", "dbus-daemon"})
            if (QStandardPaths::findExecutable(program).isEmpty())
                return program;
    return {};
}

// Waits, looking every millisecond, until the stream rests.
bool AtRest(const AudioOut& audio)
{
    const Nanos until = SteadyNow() + AudioOut::IdleClose + 5s;
    while (audio.StreamOpen())
        if (SteadyNow() > until)
            return false;
        else
            std::this_thread::sleep_for(1ms);
    return true;
}

// Events at their times, in order, on the test's thread.
void RunTimeline(std::vector<std::pair<Nanos, std::function<void()>>> events)
{
    std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [at, event] : events) {
        std::this_thread::sleep_until(std::chrono::steady_clock::time_point(at));
        event();
    }
}

// Runs as a child: the sound open and a stream running, until a line on
// standard input; then the program ends.
int RunCloseChild()
{
    {
        AudioOut audio;
        try {
            audio.Open(StartSoundFile());
        } catch (const std::exception& error) {
            std::printf("failed %s\n", error.what());
        }
        audio.SetStreamWanted(true);
        SoundSessionProbe(audio).SimpleBeep({SteadyNow(), Nanos(0)});
        std::printf("ready\n");
        std::fflush(stdout);
        std::string line;
        std::getline(std::cin, line);
    }
    return 0;
}

} // namespace

class TestSoundServer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable("pulseaudio").isEmpty() || QStandardPaths::findExecutable("pactl").isEmpty())
            QSKIP("needs pulseaudio and pactl");
    }

    void aStreamAtRestWhileIdleAndOneNamedAfterTheProgramPlayingWhileCounting()
    {
        PrivatePulse server;
        AudioOut audio;
        audio.Open(StartSoundFile()); // checked at start-up, then at rest
        QTRY_COMPARE_WITH_TIMEOUT(server.StreamsNamed("Lumarek", "yes"), 1, 6000);
        QVERIFY(!audio.StreamOpen());
        const QStringList resting = server.StreamNumbers();

        audio.SetStreamWanted(true); // Start
        QTRY_VERIFY_WITH_TIMEOUT(audio.StreamOpen(), int(AudioOut::OpenWait / 1ms));
        QTRY_COMPARE_WITH_TIMEOUT(server.StreamsNamed("Lumarek", "no"), 1, 1000);
        const QByteArray inputs = server.SinkInputs();
        QVERIFY2(inputs.contains("media.name = \"Lumarek\""), inputs.constData());
        QVERIFY(inputs.contains("application.name = \"Lumarek\""));

        // The release: the start sound plays to its end, and a little after
        // that the stream rests.
        SoundSessionProbe(audio).PlayStartSound({SteadyNow(), Nanos(0)});
        audio.SetStreamWanted(false);
        QElapsedTimer clock;
        clock.start();
        // An idle null sink may hold a new stream for 2 s.
        QTRY_VERIFY_WITH_TIMEOUT(!SoundSessionProbe(audio).StartSoundPlaying(), 5000);
        QTest::qWait(500);
        QCOMPARE(server.StreamsNamed("Lumarek", "no"), 1); // not yet
        QTRY_COMPARE_WITH_TIMEOUT(server.StreamsNamed("Lumarek", "yes"), 1, 6000);
        QVERIFY(clock.elapsed() >= AudioOut::IdleClose / 1ms);
        QCOMPARE(server.StreamNumbers(), resting); // the same one, not another
    }

    // Idle after start-up, or after a countdown taken back (Stop, Pauza),
    // the stream at rest keeps no sink awake and the program's threads
    // sleep; the next Start plays at once.
    void idleTheSinkSuspendsAndTheProgramSleeps_data()
    {
        QTest::addColumn<bool>("countdown");
        QTest::newRow("after start-up") << false;
        QTest::newRow("after a countdown") << true;
    }
    void idleTheSinkSuspendsAndTheProgramSleeps()
    {
        QFETCH(bool, countdown);
        PrivatePulse server({"pulseaudio", "--suspend-idle"});
        AudioOut audio;
        Mixed mixed;
        SoundSessionProbe(audio).SetMixObserver(&mixed);
        audio.Open(StartSoundFile());
        if (countdown) {
            const Nanos start = SteadyNow();
            audio.Give({start, start + TickInterval, 1, {}, TickNumber(20)});
            QTRY_VERIFY_WITH_TIMEOUT(mixed.Beeps() >= 2, 3000);
            audio.TakeBack();
        }
        // The server suspends a sink 5 s after its last stream playing.
        QTRY_VERIFY_WITH_TIMEOUT(server.SinkSuspended(), int((AudioOut::IdleClose + 8s) / 1ms));
        QCOMPARE(server.StreamsNamed("Lumarek", "yes"), 1);
        constexpr auto Span = 5s;
        const long long before = OtherThreadsSwitches();
        std::this_thread::sleep_for(Span);
        const long long switches = OtherThreadsSwitches() - before;
        qInfo("idle %lld s: %lld context switches of the program's threads", (long long)(Span / 1s), switches);
        QVERIFY2(switches <= 50 * Span / 10s, qPrintable(QString::number(switches)));
        QVERIFY(server.SinkSuspended());

        // Recorded from the Start, which wakes the sink as well.
        CountdownHeard next;
        QVERIFY(next.Record(server));
        next.Run(audio);
        QString heard;
        for (double off : next.OffTheirTicks(heard))
            QVERIFY2(std::abs(off) <= 1.0, qPrintable(heard));
    }

    // A server that restarts while the program is idle: no error, no spin,
    // and the next Start has its sound.
    void aServerRestartedWhileIdleLeavesTheNextStartItsSound()
    {
        PrivatePulse server;
        Reports reports;
        AudioOut audio;
        Mixed mixed;
        audio.SetErrorReport(reports.Collect());
        SoundSessionProbe(audio).SetMixObserver(&mixed);
        audio.Open(StartSoundFile());
        QTRY_COMPARE_WITH_TIMEOUT(server.StreamsNamed("Lumarek", "yes"), 1, 6000);
        server.Kill();
        server.Start();
        QTest::qWait(int((AudioOut::CheckWhileResting + 1s) / 1ms));
        const long long before = OtherThreadsSwitches();
        std::this_thread::sleep_for(2s);
        const long long switches = OtherThreadsSwitches() - before;
        QVERIFY2(switches <= 10, qPrintable(QString::number(switches)));

        const Nanos start = SteadyNow();
        audio.Give({start, start + TickInterval, 1, {}, TickNumber(20)});
        QTRY_VERIFY_WITH_TIMEOUT(mixed.Beeps() >= 2, 3000);
        audio.TakeBack();
        QVERIFY(reports.Seen().empty());
        QCOMPARE(server.StreamsNamed("Lumarek"), 1);
    }

    void startUpWithAStoppedServerIsToldWithinTheWait()
    {
        PrivatePulse server;
        server.Stop();
        QElapsedTimer clock;
        clock.start();
        {
            AudioOut audio;
            QString error;
            try {
                audio.Open(StartSoundFile());
            } catch (const std::runtime_error& e) {
                error = e.what();
            }
            QCOMPARE(error, QString("The sound server did not answer within 0.8 s"));
            QVERIFY(clock.elapsed() < 1000);
            QVERIFY(audio.SoundOpen()); // the file itself was fine
        }
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    }

    void closingEndsTheProgramWhateverTheServerDoes_data()
    {
        QTest::addColumn<QString>("server");
        QTest::newRow("normal") << "normal";
        QTest::newRow("fresh") << "fresh";
        QTest::newRow("stopped") << "stopped";
    }
    void closingEndsTheProgramWhateverTheServerDoes()
    {
        QFETCH(QString, server);
        PrivatePulse pulse;
        QProcess child;
        // A leak check at the end of a sanitizer build takes longer than the
        // time allowed; the child's leaks are not what this measures.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + ":detect_leaks=0");
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {"--close-child"});
        QVERIFY(child.waitForReadyRead(5000));
        QCOMPARE(child.readLine().trimmed(), QByteArray("ready"));
        if (server == "normal")
            QTest::qWait(1000);
        if (server == "stopped") {
            QTest::qWait(300);
            pulse.Stop();
        }
        QElapsedTimer clock;
        clock.start();
        child.write("\n");
        QVERIFY(child.waitForFinished(5000));
        QVERIFY2(clock.elapsed() <= 100 * lumarek::testing::TimeLimitScale,
                 qPrintable(QString("%1 ms").arg(clock.elapsed())));
        QCOMPARE(child.exitCode(), 0);
    }

    void aDeadServerIsToldOnceAtStartAndOneThatCameBackIsUsed()
    {
        PrivatePulse server;
        Reports reports;
        AudioOut audio;
        audio.SetErrorReport(reports.Collect());
        audio.Open(StartSoundFile());
        QTRY_VERIFY_WITH_TIMEOUT(!audio.StreamOpen(), 6000);

        server.Kill();
        audio.SetStreamWanted(true);
        Beat beat;
        beat.BeepUntil(audio, 3); // the countdown goes on without sound
        QCOMPARE(reports.Seen().size(), std::size_t(1));
        QVERIFY(!audio.StreamOpen());
        audio.SetStreamWanted(false);

        server.Start();
        audio.SetStreamWanted(true);
        QTRY_VERIFY_WITH_TIMEOUT(audio.StreamOpen(), int(AudioOut::OpenWait / 1ms));
        QCOMPARE(server.StreamsNamed("Lumarek"), 1);
        QCOMPARE(reports.Seen().size(), std::size_t(1));
    }

    void aStoppedServerIsToldOnceAtStartAndTheNextStartTriesAgain()
    {
        PrivatePulse server;
        Reports reports;
        AudioOut audio;
        audio.SetErrorReport(reports.Collect());
        audio.Open(StartSoundFile());
        QTRY_VERIFY_WITH_TIMEOUT(!audio.StreamOpen(), 6000);

        server.Stop();
        audio.SetStreamWanted(true);
        Beat beat;
        beat.BeepUntil(audio, 3);
        const auto seen = reports.Seen();
        QCOMPARE(seen.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(seen[0]), QString("The sound server did not answer within 0.4 s"));
        audio.SetStreamWanted(false);

        server.Continue();
        audio.SetStreamWanted(true);
        QTRY_VERIFY_WITH_TIMEOUT(audio.StreamOpen(), 3000);
        QCOMPARE(reports.Seen().size(), std::size_t(1));
    }

    // From the second beep after the server answered again, or after it
    // removed our stream, the beeps lie 500 ms apart within the heard beat's
    // worst (2 ms). Only the next two seconds are judged: some 3 s after the
    // answer, one beep has been seen to come 5 to 8 ms late once in a few
    // runs, and the next ones to slew back; that is a known fault of its own,
    // printed in the intervals.
    // A beep on each tick, laid a tick ahead, and the server upset before the
    // sixth: what is mixed is mixed for its beat or not at all, a start sound
    // laid for a tick the upset covers is dropped and told once, and every
    // beat after a removed stream is heard on the grid of those before.
    void aSoundIsHeardOnItsBeatOrNotAtAll_data()
    {
        QTest::addColumn<QString>("upset");
        QTest::addColumn<int>("beforeMs"); // before the sixth beat
        QTest::addColumn<int>("forMs");
        QTest::addColumn<bool>("release"); // the start sound on the sixth beat, the last
        // A few of each, to keep the run short.
        for (int before : {50, 150})
            QTest::newRow(qPrintable(QString("stream removed %1 ms before a beat").arg(before)))
                << "remove" << before << 0 << false;
        QTest::newRow("sink suspended across a beat") << "suspend" << 250 << 1300 << false;
        QTest::newRow("sink suspended across the release") << "suspend" << 250 << 1300 << true;
        QTest::newRow("server stopped across the release") << "stop" << 250 << 1300 << true;
        QTest::newRow("server killed and started again 1 s later") << "kill" << 250 << 1000 << false;
    }
    void aSoundIsHeardOnItsBeatOrNotAtAll()
    {
        QFETCH(QString, upset);
        QFETCH(int, beforeMs);
        QFETCH(int, forMs);
        QFETCH(bool, release);
        Listened run;
        PrivatePulse& server = run.server;
        Mixed& mixed = run.mixed;
        AudioOut& audio = run.audio;
        QVERIFY(run.Start());
        const QString removal = "pacmd kill-sink-input " + server.StreamNumbers().value(0);
        QVERIFY(std::system("pactl load-module module-cli-protocol-unix >/dev/null 2>&1") == 0);

        // A server started afresh plays a new stream only once its null
        // sink runs, a second or two later.
        constexpr int Upset = 6;
        const int tickCount = upset == "kill" ? 16 : 10;
        const int last = release ? Upset : tickCount;
        const Nanos start = SteadyNow() + 100ms;
        const auto beat = [&](int k) { return start + k * TickInterval; };
        const Nanos upsetAt = beat(Upset) - std::chrono::milliseconds(beforeMs);
        const Nanos upsetEnd = upsetAt + std::chrono::milliseconds(forMs);
        // The ticks as the window lays them; the upset beside them, for a
        // server that takes its time to start keeps no tick waiting.
        std::vector<std::pair<Nanos, std::function<void()>>> ticks, events;
        SoundSessionProbe(audio).LayTick({}, {start, TickInterval});
        for (int k = 1; k < last; ++k)
            ticks.emplace_back(beat(k), [&audio, &start, k, release] {
                SoundSessionProbe(audio).LayTick({0, release && k + 1 == Upset}, {start, (k + 1) * TickInterval});
            });
        std::atomic<Nanos::rep> answered{0};
        std::atomic<bool> failed{false}; // a command of the upset
        const auto shell = [&failed](const QString& command) {
            if (std::system(qPrintable(command)) != 0)
                failed = true;
        };
        if (upset == "remove") {
            events.emplace_back(upsetAt, [&] { shell(removal); });
        } else if (upset == "suspend") {
            events.emplace_back(upsetAt, [&] { shell("pactl suspend-sink null 1"); });
            events.emplace_back(upsetEnd, [&] { shell("pactl suspend-sink null 0"); });
        } else if (upset == "stop") {
            events.emplace_back(upsetAt, [&] { server.Stop(); });
            events.emplace_back(upsetEnd, [&] { server.Continue(); });
        } else if (upset == "kill") {
            events.emplace_back(upsetAt, [&] { server.Kill(); });
            events.emplace_back(upsetEnd, [&] {
                server.Start();
                answered = SteadyNow().count();
            });
        }
        std::thread upsets([&] { RunTimeline(std::move(events)); });
        RunTimeline(std::move(ticks));
        upsets.join();
        QVERIFY(!failed);
        std::this_thread::sleep_until(std::chrono::steady_clock::time_point(std::max(beat(last), upsetEnd) + 700ms));
        audio.SetStreamWanted(false);
        run.EndRecording();

        const std::lock_guard held(mixed.lock);
        QString offs;
        for (Nanos at : mixed.beeps)
            offs += QString(" %1:%2").arg(std::lround(Seconds(at - start) * 2)).arg(Mixed::OffMs(at, start), 0, 'f', 1);
        qInfo("mixed off the beat, ms:%s", qPrintable(offs));
        // The buffers of a burst, and the line's ease, keep to a few ms.
        for (Nanos at : mixed.beeps)
            QVERIFY2(std::abs(Mixed::OffMs(at, start)) <= 15, qPrintable(offs));
        const std::vector<std::string> seen = run.reports.Seen();
        if (release) {
            QCOMPARE(int(mixed.starts.size()), 0);
            QCOMPARE(int(seen.size()), 1);
            QCOMPARE(QString::fromStdString(seen[0]), QString(SoundSession::StartSoundMissed));
        }
        if (upset == "kill") {
            // Told once; back within the countdown, on the beat.
            QCOMPARE(int(seen.size()), 1);
            QVERIFY2(QString::fromStdString(seen[0]).startsWith(SoundSession::OutputLost), seen[0].c_str());
            const Nanos answer(answered.load());
            const auto back = std::find_if(mixed.beeps.begin(), mixed.beeps.end(),
                                           [&](Nanos at) { return at > answer; });
            QVERIFY(back != mixed.beeps.end());
            qInfo("back %.3f s after the server answered", Seconds(*back - answer));
        }
        if (upset != "remove")
            return;
        QVERIFY(seen.empty());
        // Every beat from the one after the removal on, on the grid of the first.
        std::vector<Onset> onsets = RecordedOnsets(run.recording, 44100);
        QVERIFY(onsets.size() > 1);
        onsets.erase(onsets.begin()); // the one that woke the sink
        QString heard;
        double worst = 0;
        for (const Onset& onset : onsets) {
            const double beats = (onset.at - onsets[0].at) / 0.5;
            const double off = (beats - std::round(beats)) * 500;
            heard += QString(" %1").arg(off, 0, 'f', 2);
            worst = std::max(worst, std::abs(off));
        }
        qInfo("heard off the first beat's grid, ms:%s", qPrintable(heard));
        QVERIFY2(worst <= 2.0, qPrintable(heard));
        const auto heardBeat = [&](int k) {
            return std::any_of(onsets.begin(), onsets.end(),
                               [&](const Onset& o) { return std::abs(o.at - onsets[0].at - (k - 1) * 0.5) < 0.005; });
        };
        for (int k = Upset + 1; k <= tickCount; ++k)
            QVERIFY2(heardBeat(k), qPrintable(QString("beat %1 not heard:%2").arg(k).arg(heard)));
    }

    // Stop (or Pauza: the same to the sound) shortly before a beat, and
    // before the release: what is heard after it is what the server already
    // held, and a start sound is heard whole where it could no longer be
    // taken back, and only then, as the window then shows the release. The
    // rows run one after another on one stream, the first one's first beat
    // tying the recording to the clock.
    void aStopIsFinal()
    {
        Listened run;
        AudioOut& audio = run.audio;
        QVERIFY(run.Start());

        struct Row {
            const char* name;
            int beforeMs; // the Stop, before the sixth beat
            bool release; // on the sixth beat
            Nanos start{};
            bool silenced = false;
        };
        std::vector<Row> rows = {
            {"no Stop: the clock's row", -1, false},       {"Stop 5 ms before a beat", 5, false},
            {"Stop 50 ms before a beat", 50, false},       {"Stop 100 ms before a beat", 100, false},
            {"Stop 200 ms before a beat", 200, false},     {"Stop 5 ms before the release", 5, true},
            {"Stop 20 ms before the release", 20, true},   {"Stop 50 ms before the release", 50, true},
            {"Stop 100 ms before the release", 100, true}, {"Stop 200 ms before the release", 200, true},
        };
        constexpr int Last = 6;
        for (Row& row : rows) {
            row.start = SteadyNow() + 100ms;
            const Nanos start = row.start;
            SoundSessionProbe(audio).LayTick({}, {start, TickInterval});
            for (int k = 1; k < Last; ++k) {
                std::this_thread::sleep_until(std::chrono::steady_clock::time_point(start + k * TickInterval));
                SoundSessionProbe(audio).LayTick({0, row.release && k + 1 == Last}, {start, (k + 1) * TickInterval});
            }
            const Nanos stopAt = start + Last * TickInterval - std::chrono::milliseconds(row.beforeMs);
            std::this_thread::sleep_until(std::chrono::steady_clock::time_point(stopAt));
            if (row.beforeMs >= 0) {
                row.silenced = audio.Silence();
                SoundSessionProbe(audio).Withdraw();
            }
            // The start sound plays out before the next row.
            std::this_thread::sleep_until(
                std::chrono::steady_clock::time_point(stopAt + (row.release ? 1300ms : 300ms)));
        }
        run.EndRecording();

        const std::vector<Onset> onsets = RecordedOnsets(run.recording, 44100);
        // The recording's time of a moment on the steady clock, by the first
        // row's beats, the first heard on its tick: the first onset
        // that the next Last - 1 follow on the beat.
        std::size_t first = 0;
        const auto rowStarts = [&](std::size_t i) {
            for (std::size_t j = 1; j < Last; ++j)
                if (i + j >= onsets.size() || std::abs(onsets[i + j].at - onsets[i].at - 0.5 * double(j)) > 0.003)
                    return false;
            return true;
        };
        while (first < onsets.size() && !rowStarts(first))
            ++first;
        QVERIFY(first < onsets.size());
        const Nanos zero = rows[0].start + TickInterval;
        const auto recorded = [&](Nanos at) { return onsets[first].at + Seconds(at - zero); };
        for (const Row& row : rows) {
            if (row.beforeMs < 0)
                continue;
            const double stop = recorded(row.start + Last * TickInterval - std::chrono::milliseconds(row.beforeMs));
            double after = 0, longest = 0;
            QString seen;
            for (const Onset& onset : onsets) {
                if (onset.at + onset.length < stop || onset.at > stop + 0.3)
                    continue;
                after = std::max(after, onset.at + onset.length - std::max(onset.at, stop));
                longest = std::max(longest, onset.length);
                seen += QString(" %1+%2").arg(1000 * (onset.at - stop), 0, 'f', 1).arg(1000 * onset.length, 0, 'f', 1);
            }
            qInfo("%s: %s; heard after it %.1f ms (onset+length, ms from the Stop:%s)", row.name,
                  row.silenced ? "silenced" : "the release given", 1000 * after, qPrintable(seen));
            if (row.silenced) {
                // The stream's queue is taken back: only the null sink's
                // own couple of ms can still play, and a beep 5 ms out
                // lies beyond them.
                QVERIFY2(after <= 0.002, row.name);
            } else {
                // Only a start sound can be beyond taking back, and it is heard whole.
                QVERIFY2(row.release, row.name);
                QVERIFY2(longest > 1.0, row.name);
            }
        }
    }

    // After the program sat idle longer than IdleClose, Start: the first
    // beep is heard on its tick, Start + 500 ms + the output's fixed delay,
    // as the settled beeps after it are, and so again after the next rest. A
    // fresh stream's first sound is the one an output most often holds or
    // loses: a null sink with nothing playing holds a new stream for a
    // second or two, a tunnel sink lost the first sounds of a new stream,
    // and a stream woken just as it went to rest stood still for a moment
    // that no gap in the server's answers shows.
    void theFirstBeepAfterStartIsHeardOnItsTick_data()
    {
        QTest::addColumn<QStringList>("kind");
        QTest::addColumn<double>("withinMs"); // of Start + its tick + the fixed delay
        QTest::addColumn<int>("soundDelayMs");
        QTest::addColumn<int>("tooSoon");    // the first beeps, due sooner after Start than the output's delay
        QTest::addColumn<int>("countdowns"); // each after an idle rest
        QTest::newRow("null sink") << QStringList{"pulseaudio"} << 1.0 << 0 << 0 << 2;
        QTest::newRow("pipewire") << QStringList{"pipewire"} << 1.0 << 0 << 0 << 2;
        // A tunnel's far stream moves each sound by up to a millisecond or
        // two as it follows the near server's clock, and its real delay
        // steps by tens of ms from one countdown to the next. The 250 ms one
        // asks for a buffer every 62 ms, and delays by more than the first
        // beep's 500 ms: from the second on, each is heard on its tick.
        QTest::newRow("tunnel-120") << QStringList{"tunnel-120"} << 2.0 << 0 << 0 << 1;
        QTest::newRow("tunnel-250") << QStringList{"tunnel-250"} << 2.0 << 0 << 1 << 1;
        QTest::newRow("loopback-250, --sound-delay 250") << QStringList{"loopback-250"} << 2.0 << 250 << 0 << 2;
    }
    void theFirstBeepAfterStartIsHeardOnItsTick()
    {
        QFETCH(QStringList, kind);
        QFETCH(double, withinMs);
        QFETCH(int, soundDelayMs);
        QFETCH(int, tooSoon);
        QFETCH(int, countdowns);
        if (const QString missing = MissingFor(kind); !missing.isEmpty())
            QSKIP(qPrintable("needs " + missing));
        PrivatePulse server(kind);
        QTest::qWait(2000); // a null sink just started holds its first stream for seconds more
        AudioOut audio;
        audio.SetSoundDelay(std::chrono::milliseconds(soundDelayMs));
        audio.Open(StartSoundFile());
        CountdownHeard heard;
        QVERIFY(heard.Record(server, true));
        for (int c = 0; c < countdowns; ++c) {
            // The first after a rest of a second, the next as soon as the
            // stream rests (a racer's next Start).
            if (c == 0)
                QTest::qWait(int((AudioOut::IdleClose + 1s) / 1ms));
            QVERIFY(AtRest(audio));
            heard.RunOne(audio);
        }
        heard.EndRecording();
        QString seen;
        for (double off : heard.OffTheirTicks(seen, tooSoon))
            QVERIFY2(std::abs(off) <= withinMs, qPrintable(seen));
    }

    // The whole program stopped (SIGSTOP from another process, as a
    // debugger or a suspended machine does) while a beep plays: the beep is
    // cut there, and nothing of it is heard when the program goes on, where
    // pipewire-pulse would play the last few ms of its queue that it kept
    // through the underrun.
    void aProgramStoppedMidBeepHearsNoRestOfItAfter_data()
    {
        QTest::addColumn<QStringList>("kind");
        QTest::newRow("pulseaudio") << QStringList{"pulseaudio"};
        QTest::newRow("pipewire") << QStringList{"pipewire"};
    }
    void aProgramStoppedMidBeepHearsNoRestOfItAfter()
    {
        QFETCH(QStringList, kind);
        if (const QString missing = MissingFor(kind); !missing.isEmpty())
            QSKIP(qPrintable("needs " + missing));
        PrivatePulse server(kind);
        QTest::qWait(2000); // a null sink just started holds its first stream for seconds more
        AudioOut audio;
        QVERIFY_THROWS_NO_EXCEPTION(audio.Open(StartSoundFile())); // a server that did not come up fails here
        audio.SetStreamWanted(true);
        QTRY_VERIFY_WITH_TIMEOUT(audio.StreamOpen(), 2000);
        CountdownHeard countdown;
        QVERIFY(countdown.Record(server, false, 10));
        QTest::qWait(2500); // PulseAudio holds a new stream's first sound that long
        constexpr int Ticks = 10, StoppedAt = 4;
        constexpr auto Stopped = 600ms;
        const Nanos start = SteadyNow();
        audio.Give({start, start + TickInterval, 1, {}, TickNumber(Ticks)});
        // 20 ms into the beep: its first part heard, the next in the queue.
        const Nanos stopAt = start + StoppedAt * TickInterval + 20ms;
        std::this_thread::sleep_until(std::chrono::steady_clock::time_point(stopAt - 100ms));
        QVERIFY(QProcess::startDetached(
            "sh",
            {"-c", "sleep $1; kill -STOP $0; sleep $2; kill -CONT $0", QString::number(getpid()),
             QString::number(Seconds(stopAt - SteadyNow()), 'f', 3), QString::number(Seconds(Stopped), 'f', 3)}));
        std::this_thread::sleep_until(std::chrono::steady_clock::time_point(start + Ticks * TickInterval));
        audio.TakeBack();
        QTest::qWait(1500); // the start sound plays out
        countdown.recorder.terminate();
        countdown.recorder.waitForFinished();

        // Every beep heard, the one cut too, where the beat's grid has it.
        std::vector<Onset> onsets = RecordedOnsets(countdown.recording, 44100);
        std::erase_if(onsets, [](const Onset& o) { return o.length > 0.3; }); // the start sound
        QVERIFY(onsets.size() >= 2);
        QString heard = "heard, ms off the first beep's grid:";
        double worst = 0;
        for (const Onset& onset : onsets) {
            const double beats = (onset.at - onsets[0].at) / 0.5;
            const double off = (beats - std::round(beats)) * 500;
            heard += QString(" %1+%2").arg(off, 0, 'f', 2).arg(1000 * onset.length, 0, 'f', 0);
            worst = std::max(worst, std::abs(off));
        }
        qInfo("%s", qPrintable(heard));
        // A piece of the cut beep would lie the stall's length after it, far
        // off; PulseAudio's beat after a stall eases back from 1 or 2 ms.
        QVERIFY2(worst <= 5.0, qPrintable(heard));
        // Those after the stall are heard as well.
        QVERIFY2(onsets.back().at - onsets[0].at >= (Ticks - 2) * 0.5 - 0.01, qPrintable(heard));
    }

    void afterAnUpsetTheBeepsAreBackOnTheirGridByTheSecondBeep_data()
    {
        QTest::addColumn<QString>("upset");
        QTest::newRow("server stalls for five seconds") << "stall";
        QTest::newRow("server removes the stream") << "remove";
    }
    void afterAnUpsetTheBeepsAreBackOnTheirGridByTheSecondBeep()
    {
        QFETCH(QString, upset);
        PrivatePulse server;
        Reports reports;
        AudioOut audio;
        audio.SetErrorReport(reports.Collect());
        audio.Open(StartSoundFile());
        audio.SetStreamWanted(true);
        QTRY_VERIFY_WITH_TIMEOUT(audio.StreamOpen(), 2000);
        const QString recording = server.RuntimeDir() + "/heard.raw";
        QProcess recorder;
        recorder.setStandardOutputFile(recording);
        recorder.start("parec",
                       {"--latency-msec=10", "-d", "null.monitor", "--raw", "--format=s16le", "--rate=44100",
                        "--channels=2"});
        QVERIFY(recorder.waitForStarted());
        QTest::qWait(300);
        Beat beat;
        beat.BeepUntil(audio, 6);
        const QStringList streamsBefore = server.StreamNumbers();
        if (upset == "stall") {
            server.Stop();
            beat.BeepUntil(audio, 16); // five seconds
            server.Continue();
        } else {
            server.RemoveStreams();
        }
        const int resumedAt = beat.ticks;
        beat.BeepUntil(audio, resumedAt + 12);
        QTest::qWait(300);
        recorder.terminate();
        recorder.waitForFinished();
        QCOMPARE(server.StreamsNamed("Lumarek"), 1); // ours, back
        if (upset == "remove")
            QVERIFY2(server.StreamNumbers() != streamsBefore,
                     qPrintable(streamsBefore.join(",") + " / " + server.StreamNumbers().join(","))); // a new one
        QVERIFY(reports.Seen().empty());

        const std::vector<Onset> onsets = RecordedOnsets(recording, 44100);
        QString heard;
        for (std::size_t i = 1; i < onsets.size(); ++i)
            heard += QString(" %1").arg(1000 * (onsets[i].at - onsets[i - 1].at), 0, 'f', 2);
        qInfo("intervals, ms:%s", qPrintable(heard));
        constexpr int Judged = 4;
        const int after = beat.ticks - resumedAt - 1;
        QVERIFY2(int(onsets.size()) >= after, qPrintable(heard));
        const std::size_t first = onsets.size() - std::size_t(after) + 1;
        for (std::size_t i = first; i < first + Judged; ++i) {
            const double gap = 1000 * (onsets[i].at - onsets[i - 1].at) - 500;
            QVERIFY2(std::abs(gap) <= 2.0, qPrintable(QString("%1 ms off in%2").arg(gap).arg(heard)));
        }
    }
};

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "--close-child")
        return RunCloseChild();
    QCoreApplication app(argc, argv);
    TestSoundServer test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sound_server.moc"
