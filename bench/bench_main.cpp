// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

// The benchmark, one job a run (bench/run.sh runs them all for each sound
// server and prints them side by side):
//   lumarek_bench startup --server S --json F   start-up and ending, as child processes
//   lumarek_bench sound --server S --json F     the program in this process: beat, sound, idle
//   lumarek_bench wine --exe E --server S --json F   the Windows build under Wine
//                                               (bench/run-windows.sh runs it)
//   lumarek_bench print [--markdown] TITLE=F,F... ...   the reports side by side
#include "beat_and_sound.h"
#include "report.h"
#include "startup.h"
#include "wine_run.h"
#include "yardstick.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <cstring>
#include <thread>

namespace {

// The list is made by hand because the parser in main runs before a QCoreApplication exists in
// this process. argv[0] stays in it: the parser takes the first entry for the program's name and
// skips it.
QStringList Arguments(int argc, char** argv)
{
    QStringList list;
    for (int i = 0; i < argc; ++i)
        list << QString::fromLocal8Bit(argv[i]);
    return list;
}

// The job "print": one column a pair, whose files are joined into one report in the order given. A
// file that cannot be loaded leaves a note in its column and the others are still printed; the
// exit status is 0 either way.
int PrintSideBySide(const QStringList& pairs, Report::Layout layout)
{
    QStringList titles;
    std::vector<Report> reports;
    for (const QString& pair : pairs) {
        // "Local=a.json,b.json" gives the title "Local" and two files. Without an equals sign
        // indexOf gives -1, and both the title and the file name are then the whole argument.
        const qsizetype equals = pair.indexOf('=');
        titles << pair.left(equals);
        Report all;
        for (const QString& file : pair.mid(equals + 1).split(',')) {
            if (const auto report = Report::Load(file))
                all.Append(*report);
            else
                all.Note("report " + QFileInfo(file).baseName(), "none written: that run did not finish");
        }
        reports.push_back(all);
    }
    Report::PrintSideBySide(titles, reports, layout);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // The child roles are told by the first argument alone and have to be settled here, as the
    // parser below is told of neither option.
    if (argc > 1 && std::strcmp(argv[1], bench::ProgramChildOption) == 0)
        return bench::RunProgramChild(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], bench::ClickChildOption) == 0)
        return bench::RunClickChild(argc, argv);

    QCommandLineParser args;
    args.setApplicationDescription("Lumarek benchmark; bench/run.sh runs it.");
    args.addPositionalArgument("job", "startup, sound, wine or print");
    args.addOption({"exe", "wine: the Windows benchmark, lumarek_win_bench.exe.", "file"});
    args.addOption({"server", "tools/sound-server.sh of the private server to measure against.", "script"});
    args.addOption({"json", "Where the figures go.", "file"});
    args.addOption({"startups", "Start-ups to time, of each kind.", "n", "10"});
    args.addOption({"countdowns", "Countdowns in each series.", "n", "4"});
    args.addOption({"ticks", "Ticks in each countdown (1..246), and up to 9 more of hold.", "n", "64"});
    args.addOption({"load", "Busy threads for the loaded series (default: two a core; wine: one).", "n"});
    args.addOption({"idle", "Seconds of idle to measure.", "s", "10"});
    args.addOption(
        {"path", "sound: the path to the ear, for its targets: tunnel or loopback (none: a server's sink).", "kind"});
    args.addOption({"sound-delay", "sound: the program's --sound-delay, ms.", "ms", "0"});
    args.addOption({"faults", "sound, wine: also upset the server mid-countdown (the fault rows)."});
    args.addOption({"work", "Folder for recordings and logs.", "dir", QDir::tempPath()});
    args.addOption({"markdown", "print: as a Markdown table (bench/run.sh --report)."});
    // Qt's own options (-platform ...) are the program's business.
    args.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // parse() hands a mistake back where process() would end the program itself, so the usage goes
    // to stderr with status 2. A line without a job is refused here too, which is what lets
    // first() be called below.
    if (!args.parse(Arguments(argc, argv)) || args.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "%s\n%s", qPrintable(args.errorText()), qPrintable(args.helpText()));
        return 2;
    }
    const QString job = args.positionalArguments().first();
    // Needs no server, so it leaves before one is set up; mid(1) drops the job's own name from the
    // pairs.
    if (job == "print")
        return PrintSideBySide(args.positionalArguments().mid(1),
                               args.isSet("markdown") ? Report::Layout::Markdown : Report::Layout::Text);
    const bench::SoundServer server(args.value("server"));
    if (job == "startup") {
        QCoreApplication app(argc, argv);
        Report report;
        // toInt() gives 0 for text that is no number, which the floor of 1 then catches:
        // --startups abc times one start-up of each kind.
        bench::MeasureStartUp(report, std::max(1, args.value("startups").toInt()), server);
        return report.Save(args.value("json")) ? 0 : 1;
    }
    // No application object is made here: argc and argv go on to the LumarekProgram that
    // RunSoundBenchmark builds in this process.
    if (job == "sound") {
        bench::SoundRunOptions options;
        options.countdowns = std::max(1, args.value("countdowns").toInt());
        // 0 becomes 1 and 300 becomes 246. RunCountdowns hands the count on less one, so 246
        // reaches the sequencer as 245.
        options.ticks = std::clamp(args.value("ticks").toInt(), 1, 246);
        // --load has no default text, so isSet() tells a given 0 from no option at all. On eight
        // hardware threads the default is 16; hardware_concurrency() may also answer 0, and
        // RunSeries then starts no load.
        options.loadThreads = args.isSet("load") ? std::max(0, args.value("load").toInt())
                                                 : 2 * int(std::thread::hardware_concurrency());
        options.idleSeconds = std::max(1, args.value("idle").toInt());
        options.workFolder = args.value("work");
        options.path = args.value("path");
        options.soundDelay = std::chrono::milliseconds(std::max(0, args.value("sound-delay").toInt()));
        options.faults = args.isSet("faults");
        return bench::RunSoundBenchmark(argc, argv, options, server, args.value("json"));
    }
    if (job == "wine") {
        QCoreApplication app(argc, argv); // the yardstick is this program again
        bench::WineRunOptions options;
        options.exe = args.value("exe");
        options.countdowns = std::max(1, args.value("countdowns").toInt());
        // At least two ticks here, where the sound job takes one.
        options.ticks = std::clamp(args.value("ticks").toInt(), 2, 246);
        options.loadThreads = args.isSet("load") ? std::max(0, args.value("load").toInt())
                                                 : int(std::thread::hardware_concurrency());
        options.idleSeconds = std::max(1, args.value("idle").toInt());
        options.startups = std::max(1, args.value("startups").toInt());
        options.faults = args.isSet("faults");
        options.workFolder = args.value("work");
        return bench::RunWineBenchmark(options, server, args.value("json"));
    }
    std::fprintf(stderr, "unknown job: %s\n", qPrintable(job));
    return 2;
}
