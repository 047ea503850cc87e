// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "idle_cost.h"
#include "countdowns.h"
#include "process_figures.h"

#include "qt/main_window.h"

#include <QEventLoop>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

#include <map>
#include <vector>
#include <unistd.h>

using lumarek::Nanos;
using lumarek::SteadyNow;

namespace bench {

// Measures what the program costs while it has nothing to play, in context switches and CPU time,
// the sound server's CPU included. MeasureIdle brings the window to rest, if asked with a paused
// countdown, and waits for the output stream to close. It then reads the counters, lets the event
// loop run for the span and reads them again. The differences go to ReportIdle, which sums and
// judges them.
void ReportIdle(Report& report, const QString& idle, const std::vector<ThreadDelta>& threads, Nanos ours,
                const ProcessCount& server)
{
    using namespace std::chrono_literals;
    const QString switchesFigure = idle + ": context switches, all our threads";
    const QString cpuFigure = idle + ": our CPU + the sound server's CPU";
    long long switches = 0;
    std::map<QString, std::pair<long long, int>> byName; // switches, threads
    for (const ThreadDelta& t : threads) {
        switches += t.switches;
        // A new name starts at zero for both numbers. Two threads of one name with 3 and 4
        // switches become one line of 7, marked as 2 of them.
        auto& [count, number] = byName[t.name];
        count += t.switches;
        ++number;
    }
    report.Add(switchesFigure, QString::number(switches), "<= 50", switches <= 50);
    for (const auto& [name, counted] : byName)
        report.Note("  " + idle + ": switches, thread \"" + name + "\""
                        + (counted.second > 1 ? QString(" (%1 of them)").arg(counted.second) : ""),
                    QString::number(counted.first));
    const Nanos serverCpu = server.cpu;
    const Nanos sum = ours + serverCpu;
    // The limit is on the sum: 0.012 s of ours and 0.009 s of the server's fail together, though
    // each alone would pass.
    report.Add(cpuFigure,
               Fixed(lumarek::Seconds(ours), 3) + " + " + Fixed(lumarek::Seconds(serverCpu), 3) + " = "
                   + Fixed(lumarek::Seconds(sum), 3) + " s",
               "<= 0.02 s", sum <= 20ms);
    report.Note(idle + ": the sound server's context switches", QString::number(server.switches));
}

void MeasureIdle(Report& report, TForm1& window, const SoundServer& server, Nanos span, IdleKind kind)
{
    using namespace std::chrono_literals;
    const bool paused = kind == IdleKind::Paused;
    const QString seconds = QString::number(lumarek::Seconds(span), 'f', 0) + " s";
    const QString idle = (paused ? "idle and paused " : "idle ") + seconds;
    const QString switchesFigure = idle + ": context switches, all our threads";
    const QString cpuFigure = idle + ": our CPU + the sound server's CPU";
    if (paused) {
        // A countdown of a minute, paused after a few beats.
        auto* startStop = window.findChild<QPushButton*>(QStringLiteral("StartStopButton"));
        auto* pausa = window.findChild<QPushButton*>(QStringLiteral("PausaButton"));
        window.Countdown().TakeLightDelay(0);
        window.Countdown().TakeTime1(lumarek::TickNumber(120));
        startStop->click();
        // The condition never holds, so this waits out the full time. With beats 500 ms apart,
        // 1750 ms puts the pause midway between two of them.
        WaitUntil([] { return false; }, 1750ms);
        pausa->click();
        if (!window.Countdown().Running()) {
            report.Missing(switchesFigure, "the countdown did not run", "<= 50");
            return;
        }
    }
    // Whatever comes of it, the countdown ends with the measure.
    const auto stop = qScopeGuard([&] {
        // The button toggles: pressed with no countdown running it would start one, hence the
        // check. The guard covers the early return below as well as the normal end.
        if (paused && window.Countdown().Running())
            window.findChild<QPushButton*>(QStringLiteral("StartStopButton"))->click();
    });
    // An open stream would be counted as part of the idle cost, so without its end both figures
    // are reported as missing.
    if (!WaitUntil([&] { return !window.MediaPlayer().StreamOpen(); }, 30s)) {
        report.Missing(switchesFigure, "our stream did not go away within 30 s", "<= 50");
        report.Missing(cpuFigure, "our stream did not go away within 30 s", "<= 0.02 s");
        return;
    }
    // Not reaching this state does not end the measure; the note tells the reader under which
    // condition the server's figures came about.
    if (const auto rest = server.WaitSinkSuspended(20s))
        report.Note(idle + ": the server suspended its sink, after our stream had gone",
                    Fixed(lumarek::Seconds(*rest), 1) + " s later");
    else
        report.Note(idle + ": the server suspended its sink, after our stream had gone", "not within 20 s");

    // The same list of processes is counted before and after, so that the two counts can be
    // subtracted.
    const std::vector<pid_t> serverProcesses = server.Processes();
    const auto threadsBefore = ThreadsOf(getpid());
    const ProcessCount serverBefore = CountOf(serverProcesses);
    // Read after the thread and server counts here, but before them at the end, so that our CPU
    // figure leaves out the work of gathering those.
    const Nanos cpuBefore = OwnCpu();
    const Nanos ticksBefore = window.Timer().TickCame();
    // The one timer that ends the wait is the benchmark's.
    QEventLoop rest;
    QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(span), &rest, &QEventLoop::quit);
    // The loop goes on serving the window's events, so a timer left running would show up in the
    // figures.
    rest.exec();
    const Nanos ours = OwnCpu() - cpuBefore;
    const ProcessCount serverAfter = CountOf(serverProcesses);
    const auto threads = Between(threadsBefore, ThreadsOf(getpid()));

    ReportIdle(report, idle, threads, ours,
               {serverAfter.cpu - serverBefore.cpu, serverAfter.switches - serverBefore.switches});
    // This compares the last tick's mark with the one taken before the wait; it is a note and
    // fails nothing.
    report.Note(idle + ": ticks of our Timer", window.Timer().TickCame() == ticksBefore ? "0" : "some");
}

} // namespace bench
