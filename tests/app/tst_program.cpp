// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include <QLibraryInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// Runs the built program as a child process and checks what its caller sees: the output, the exit
// status and the way it ends. Qt Test calls a slot once for each row that the _data slot of the
// same name adds. The program's path comes from LUMAREK_PROGRAM and, where a working folder is
// set, that comes from LUMAREK_DATA. Answers due before any window are asked for through
// StartWithoutDisplay, which drops the display variables from the child's copy of the environment;
// the tests that expect a running window inherit the environment whole, so they need a usable
// platform there.
void StartWithoutDisplay(QProcess& program, const QStringList& arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.remove("QT_QPA_PLATFORM");
    program.setProcessEnvironment(environment);
    program.start(qEnvironmentVariable("LUMAREK_PROGRAM"), arguments);
}

} // namespace

// The program itself, as the system starts and ends it.
class TestProgram : public QObject {
    Q_OBJECT
private slots:
    // Answered at once, with no display and no window.
    void answersHelpAndVersion_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("firstLine");
        const QString version = "lumarek " + qEnvironmentVariable("LUMAREK_VERSION");
        // The usage line is expected to carry the very path the program was started with, so a
        // fixed name in the help would fail here.
        const QString usage = "Usage: " + qEnvironmentVariable("LUMAREK_PROGRAM") + " [options]";
        QTest::newRow("--version") << QStringList{"--version"} << version;
        QTest::newRow("-v") << QStringList{"-v"} << version;
        QTest::newRow("--help") << QStringList{"--help"} << usage;
        QTest::newRow("-h") << QStringList{"-h"} << usage;
        QTest::newRow("-?") << QStringList{"-?"} << usage;
        // Qt's option and its value come first, so the program has to find its own option further
        // along the line.
        QTest::newRow("beside Qt's own") << QStringList{"-platform", "offscreen", "--version"} << version;
    }
    // Status 0 within five seconds is the proof that no window was tried: without a display, the
    // way to a window ends in status 1.
    void answersHelpAndVersion()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, firstLine);
        QProcess program;
        StartWithoutDisplay(program, arguments);
        QVERIFY(program.waitForFinished(5000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        const QStringList lines = QString::fromLocal8Bit(program.readAllStandardOutput()).split('\n');
        QCOMPARE(lines.first(), firstLine);
        // Only the help rows go on to look for the file names; the lines are joined first, so a
        // name may stand on any of them.
        if (firstLine.startsWith("Usage"))
            for (const char* file : {"nesviti.bmp", "sviti.bmp", "start.wav"})
                QVERIFY2(lines.join(' ').contains(file), file);
    }
    // Refused before any window, with the reason and status 2.
    void refusesABadSoundDelay_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        // The rows that give a value share this opening and differ only in the value quoted back.
        const QString refused = "--sound-delay takes a whole number of milliseconds from 0 to 1000, not ";
        QTest::newRow("letters") << QStringList{"--sound-delay", "abc"} << refused + "\"abc\".";
        // The word after the option is its value even when it starts with a dash, so -20 is
        // refused as a number and not read as another option.
        QTest::newRow("negative") << QStringList{"--sound-delay", "-20"} << refused + "\"-20\".";
        // The joined form is split at the equals sign: the message quotes 1500 alone.
        QTest::newRow("beyond the limit") << QStringList{"--sound-delay=1500"} << refused + "\"1500\".";
        QTest::newRow("no value") << QStringList{"-platform", "offscreen", "--sound-delay"}
                                  << "--sound-delay needs a number of milliseconds after it, from 0 to 1000.";
    }
    // Status 2 keeps a bad argument apart from a missing display, which gives 1. Trimming drops
    // the line end, and the message must then be all there is on standard error.
    void refusesABadSoundDelay()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QProcess program;
        StartWithoutDisplay(program, arguments);
        QVERIFY(program.waitForFinished(5000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 2);
        QCOMPARE(QString::fromLocal8Bit(program.readAllStandardError()).trimmed(),
                 qEnvironmentVariable("LUMAREK_PROGRAM") + ": " + message);
    }
    // A word Qt knows and one nobody knows both leave the window to open.
    void leavesOtherArgumentsToQt_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("Qt's -reverse") << QStringList{"-reverse"};
        QTest::newRow("unknown") << QStringList{"--no-such-option", "file"};
    }
    // A refused argument would end the program at once, so still running after a second counts as
    // accepted.
    void leavesOtherArgumentsToQt()
    {
        QFETCH(QStringList, arguments);
        QProcess program;
        program.setWorkingDirectory(qEnvironmentVariable("LUMAREK_DATA"));
        program.start(qEnvironmentVariable("LUMAREK_PROGRAM"), arguments);
        QVERIFY(program.waitForStarted());
        // A timeout is the wanted result here: waitForFinished returns false while the program
        // still runs.
        QVERIFY(!program.waitForFinished(1000)); // opened and running
        program.terminate();
        QVERIFY(program.waitForFinished(3000));
    }
    void endsOnTerminateOrInterrupt_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
    }
    // The wait before the signal matters: a signal sent sooner could catch the program while it is
    // still starting, and would prove nothing about the open window.
    void endsOnTerminateOrInterrupt()
    {
        QFETCH(int, signal);
        QProcess program;
        program.setWorkingDirectory(qEnvironmentVariable("LUMAREK_DATA"));
        program.start(qEnvironmentVariable("LUMAREK_PROGRAM"), {});
        QVERIFY(program.waitForStarted());
        QVERIFY(!program.waitForFinished(1000)); // opened and running
        ::kill(pid_t(program.processId()), signal);
        // QProcess reports a process killed by a signal as CrashExit, so a program that caught the
        // signal and returned from main would fail the next check.
        QVERIFY2(program.waitForFinished(3000), "still running after the signal");
        QCOMPARE(program.exitStatus(), QProcess::CrashExit); // ended by the signal, as any program is
    }

    // No display at all: one plain line, status 1, and no core dump.
    void withoutADisplaySaysSoAndEnds()
    {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(name);
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(qEnvironmentVariable("LUMAREK_DATA"));
        program.start(qEnvironmentVariable("LUMAREK_PROGRAM"), {});
        QVERIFY(program.waitForFinished(10000));
        // An abort inside Qt would be a CrashExit, so this line is what rules out the core dump.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
        QCOMPARE(QString(program.readAllStandardError()), QString("lumarek: no display to open the window on\n"));
        QCOMPARE(program.readAllStandardOutput(), QByteArray());
    }

    // Qt's own message would advise reinstalling the program: one line names
    // the package instead. The plugin is hidden from the program by an empty
    // folder mounted over Qt's, in a mount namespace of its own.
    void namesThePackageOfAMissingWaylandPlugin_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("withPlugins");
        QTest::addColumn<QString>("said");
        const QString noPlugin = "lumarek: Qt's Wayland platform plugin is missing: install the package qt6-wayland\n";
        QTest::newRow("a Wayland display alone") << QString() << false << noPlugin;
        // Naming the platform outright must lead to the same advice as letting Qt choose it from
        // the display variables.
        QTest::newRow("QT_QPA_PLATFORM=wayland") << "wayland" << false << noPlugin;
        QTest::newRow("plugin there, no compositor")
            << QString() << true << "lumarek: no display to open the window on\n";
    }
    // The child either starts directly or, to lose its plugins, through unshare and a shell. Both
    // ways must end in status 1 with exactly the expected line on standard error.
    void namesThePackageOfAMissingWaylandPlugin()
    {
        QFETCH(QString, platform);
        QFETCH(bool, withPlugins);
        QFETCH(QString, said);
        const QString plugins = QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms";
        if (!withPlugins && !QFile::exists(plugins + "/libqwayland-generic.so"))
            QSKIP("Qt's Wayland plugin is not installed here: nothing to hide");
        QTemporaryDir empty, runtime;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("DISPLAY");
        environment.remove("QT_QPA_PLATFORM");
        if (!platform.isEmpty())
            environment.insert("QT_QPA_PLATFORM", platform);
        // The socket wayland-0 is looked up in this fresh, empty folder, so a compositor running
        // on the machine is never reached.
        environment.insert("XDG_RUNTIME_DIR", runtime.path());
        environment.insert("WAYLAND_DISPLAY", "wayland-0"); // no compositor behind it
        QProcess program;
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(qEnvironmentVariable("LUMAREK_DATA"));
        if (withPlugins) {
            program.start(qEnvironmentVariable("LUMAREK_PROGRAM"), {});
        } else {
            // A harmless trial run first: where namespaces are not permitted the row is skipped
            // instead of failing.
            if (QProcess::execute("unshare", {"-m", "true"}) != 0)
                QSKIP("unshare -m cannot make a mount namespace here (it needs root)");
            // The shell gets the paths as $1 to $3, so spaces in them do no harm. The mount stays
            // inside the new namespace and goes with it. Through exec the program replaces the
            // shell, so the status and output read below are its own.
            program.start("unshare",
                          {"-m", "sh", "-c", "mount --bind \"$1\" \"$2\" && exec \"$3\"", "sh", empty.path(), plugins,
                           qEnvironmentVariable("LUMAREK_PROGRAM")});
        }
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
        QCOMPARE(QString(program.readAllStandardError()), said);
    }
};

// The test itself needs no display, as this main makes only a QCoreApplication.
QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"
