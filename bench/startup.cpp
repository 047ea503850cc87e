// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "startup.h"
#include "countdowns.h"
#include "stats.h"

#include "app/linux/lumarek_program.h"
#include "support/process_memory.h"

#include <QCoreApplication>
#include <QDialog>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <optional>

using lumarek::Nanos;
using lumarek::SteadyNow;

namespace bench {

namespace {

// Times how the program starts and closes by running it as a child process that reports on itself.
// In the child, RunProgramChild sets up PaintWatch, which prints a line through Say at the first
// paint of a window, at the main window's, and on closing. In the parent, LaunchOnce starts the
// program or a bare window and reads those lines, and MeasureStartUp turns many launches into rows
// of the report. The parent subtracts its own times from the child's, so SteadyNow must count from
// the same origin in both.
void Say(const char* what, Nanos at)
{
    std::printf("%s %lld rss %ld\n", what, static_cast<long long>(at.count()), lumarek::ProcessMemoryKb("VmHWM"));
    // Standard output is a pipe to the parent, so without this stdio would hold the line back
    // until its buffer filled.
    std::fflush(stdout);
}

// Sees every window's first paint. A box at start-up (no sound, say) is the
// first window a user sees; it is answered at once, as a user would.
class PaintWatch : public QObject {
public:
    QWidget* mainWindow = nullptr;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || !receiver->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(receiver);
        if (!widget->isWindow())
            return false;
        // The filter runs ahead of the receiver, so this is the moment the paint event arrives,
        // not when drawing is done.
        const Nanos at = SteadyNow();
        if (!anyPainted_) {
            anyPainted_ = true;
            Say("window", at);
        }
        if (auto* box = qobject_cast<QDialog*>(widget)) {
            // Answered from the event loop, once this paint event is over. With the box as context
            // the call is dropped if the box goes first.
            QTimer::singleShot(0, box, [box] { box->done(0); });
        } else if (widget == mainWindow && !mainPainted_) {
            mainPainted_ = true;
            Say("painted", at);
            QTimer::singleShot(0, widget, [widget] {
                Say("closing", SteadyNow());
                widget->close();
            });
        }
        // Events are only watched; true would keep them from their receiver.
        return false;
    }

private:
    bool anyPainted_ = false;
    bool mainPainted_ = false;
};

// A global because the start-up hook below takes no arguments. The hook runs for every application
// object in this binary, and while this is null it does nothing.
PaintWatch* watch = nullptr;

// Runs inside the application object's constructor, before the main window
// (whose creation may already show a box) is made.
void WatchPaints()
{
    if (watch)
        qApp->installEventFilter(watch);
}
Q_COREAPP_STARTUP_FUNCTION(WatchPaints)

enum class Yardstick { Program, Bare, Label, LabelAndSound };

// One start as the child told it, in milliseconds after it was started.
struct Launch {
    std::optional<double> window, painted; // the first window, the main window
    double peakMb = NAN;
    std::optional<double> gone; // after the main window was closed
};

Launch LaunchOnce(Yardstick kind, Nanos paintLimit, Nanos goneLimit)
{
    const QString here = QCoreApplication::applicationDirPath();
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Taken ahead of start(), so that creating the process counts as part of the start-up.
    const Nanos before = SteadyNow();
    switch (kind) {
    case Yardstick::Program: child.start(QCoreApplication::applicationFilePath(), {ProgramChildOption}); break;
    case Yardstick::Bare: child.start(here + "/lumarek_bare_window", {}); break;
    case Yardstick::Label: child.start(here + "/lumarek_bare_window", {"--text"}); break;
    case Yardstick::LabelAndSound: child.start(here + "/lumarek_bare_window_sound", {"--text"}); break;
    }
    Launch launch;
    QByteArray pending;
    std::optional<Nanos> closing;
    const Nanos paintDeadline = before + paintLimit;
    while (!closing && child.state() != QProcess::NotRunning && SteadyNow() < paintDeadline) {
        // With 0.4 ms left the cast gives 0, and the added 1 makes it a real wait instead of a
        // busy loop.
        child.waitForReadyRead(int(Ms(paintDeadline - SteadyNow())) + 1);
        pending += child.readAllStandardOutput();
        // Output can arrive in pieces: whole lines are taken and cut off, and an unfinished one
        // stays for the next read. The cut is in the loop's step, so `continue` passes through it
        // too.
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0; pending.remove(0, end + 1)) {
            const QList<QByteArray> words = pending.left(end).split(' ');
            if (words.size() < 4)
                continue;
            const Nanos at(words[1].toLongLong());
            if (words[0] == "window") {
                launch.window = Ms(at - before);
            } else if (words[0] == "painted") {
                launch.painted = Ms(at - before);
                // From kB to MB, so 51200 becomes 50. This is the child's peak up to the line it
                // printed, not its use at that moment.
                launch.peakMb = words[3].toDouble() / 1024.0;
                if (kind != Yardstick::Program) // the yardsticks end by themselves
                    closing = at;
            } else if (words[0] == "closing") {
                closing = at;
            }
        }
    }
    // Counts from the child's own "closing" time. It stays empty if the end isn't seen within
    // goneLimit, which Worst reports as never.
    if (kind == Yardstick::Program && closing && child.waitForFinished(int(Ms(goneLimit))))
        launch.gone = Ms(SteadyNow() - *closing);
    if (child.state() != QProcess::NotRunning) {
        child.kill(); // ours, and stuck
        // Waits for the killed child too, so that it can't disturb the next launch.
        child.waitForFinished();
    }
    return launch;
}

QString Median(const std::vector<double>& v, int decimals, const QString& unit)
{
    return v.empty() ? QStringLiteral("none") : Fixed(Summarise(v).median, decimals) + ' ' + unit;
}

// A single missing value decides the result, however good the others are. Below 10 ms one decimal
// is kept: 9.46 prints as "9.5 ms", 412.3 as "412 ms".
QString Worst(const std::vector<std::optional<double>>& v, const QString& never)
{
    double worst = 0;
    for (const auto& x : v) {
        if (!x)
            return never;
        worst = std::max(worst, *x);
    }
    return v.empty() ? QStringLiteral("none") : Fixed(worst, worst < 10 ? 1 : 0) + " ms";
}

bool AllWithin(const std::vector<std::optional<double>>& v, double limitMs)
{
    // all_of is true of an empty list, so without the first test no runs at all would pass as met.
    return !v.empty() && std::all_of(v.begin(), v.end(), [&](const auto& x) { return x && *x <= limitMs; });
}

} // namespace

int RunProgramChild(int argc, char** argv)
{
    PaintWatch paints;
    // Must come before the program is built, since its application object installs the filter
    // while being constructed. Declared first, paints also outlives the program.
    watch = &paints;
    LumarekProgram program(argc, argv);
    // Known only now, so a paint of the main window during construction counts as "window" but not
    // as "painted".
    paints.mainWindow = &program.MainWindow();
    return program.Run();
}

void MeasureStartUp(Report& report, int runs, const SoundServer& server)
{
    using namespace std::chrono_literals;
    // Indexed by the value of Yardstick, so the sizes must follow its number of enumerators.
    std::vector<double> ms[4], mb[4];
    std::vector<std::optional<double>> goneNormal;
    // In turns, so that whatever else the machine does falls on each alike.
    for (int i = 0; i < runs; ++i)
        for (const Yardstick kind : {Yardstick::Program, Yardstick::Bare, Yardstick::Label, Yardstick::LabelAndSound}) {
            const Launch launch = LaunchOnce(kind, 20s, 5s);
            if (launch.painted) {
                ms[int(kind)].push_back(*launch.painted);
                mb[int(kind)].push_back(launch.peakMb);
            }
            // Kept even when empty, so that a close that hangs shows in the worst case. The
            // medians above leave out launches that never painted.
            if (kind == Yardstick::Program)
                goneNormal.push_back(launch.gone);
        }

    // A stopped server answers nothing: the window must come all the same.
    std::vector<std::optional<double>> windowStopped, goneStopped, goneFresh;
    for (int i = 0; i < 3; ++i) {
        server.Stop();
        const Launch launch = LaunchOnce(Yardstick::Program, 5s, 3s);
        // The server must run again before anything else is measured. LaunchOnce has ended its
        // child by now, so the program met a stopped server for its whole life.
        server.Continue();
        windowStopped.push_back(launch.window);
        goneStopped.push_back(launch.gone);
    }
    // A server that has only just started, its null sink not yet run.
    bool restarted = true;
    // A failed restart ends the loop and also fails the verdict below, whatever the earlier rounds
    // gave.
    for (int i = 0; i < 3 && restarted; ++i) {
        restarted = server.Restart();
        if (restarted)
            goneFresh.push_back(LaunchOnce(Yardstick::Program, 20s, 5s).gone);
    }

    // Each of start-up and memory: the four medians, then the program's
    // against the yardstick with a label, and against the same with the sound.
    const auto figures = [&](const std::vector<double>* v, const QString& what, const QString& unit,
                             const QString& ratioFigure) {
        const auto& program = v[int(Yardstick::Program)];
        report.Note(what + ": Lumarek, median", Median(program, 1, unit));
        report.Note(what + ": bare window, no text", Median(v[int(Yardstick::Bare)], 1, unit));
        report.Note(what + ": bare window with a label", Median(v[int(Yardstick::Label)], 1, unit));
        report.Note(what + ": the same with the sound open", Median(v[int(Yardstick::LabelAndSound)], 1, unit));
        const auto ratioTo = [&](Yardstick kind) {
            const auto& other = v[int(kind)];
            // Summarise is called only when both lists have values; otherwise there is no ratio,
            // and the row says so or is left out.
            return program.empty() || other.empty() ? std::optional<double>()
                                                    : Summarise(program).median / Summarise(other).median;
        };
        if (const auto ratio = ratioTo(Yardstick::Label))
            report.Add(ratioFigure, Fixed(*ratio, 2) + " x", "<= 1.15 x", *ratio <= 1.15);
        else
            report.Missing(ratioFigure, "a window was never painted", "<= 1.15 x");
        if (const auto ratio = ratioTo(Yardstick::LabelAndSound))
            report.Note(what + ": Lumarek / the same with the sound open, medians", Fixed(*ratio, 2) + " x");
    };
    figures(ms, "start-up to first paint", "ms", "start-up to first paint / bare window with a label, medians");
    figures(mb, "peak memory at first paint", "MB", "peak memory at first paint / bare window with a label, medians");

    report.Add("start -> window, server stopped (worst of 3)", Worst(windowStopped, "none within 5 s"), "<= 1 s",
               AllWithin(windowStopped, 1000));
    const QString gone = Worst(goneStopped, "never (> 3 s)") + " / "
        + (restarted ? Worst(goneFresh, "never (> 5 s)") : QStringLiteral("server did not restart")) + " / "
        + Worst(goneNormal, "never (> 5 s)");
    report.Add("close -> process gone, server stopped / fresh / normal (worst)", gone, "<= 100 ms each",
               AllWithin(goneStopped, 100) && restarted && AllWithin(goneFresh, 100) && AllWithin(goneNormal, 100));
}

} // namespace bench
