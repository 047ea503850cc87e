// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include <QProcess>
#include <QTest>

#include <csignal>

// The program itself, as the system starts and ends it.
class TestProgram : public QObject {
    Q_OBJECT
private slots:
    void endsOnTerminateOrInterrupt_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
    }
    void endsOnTerminateOrInterrupt()
    {
        QFETCH(int, signal);
        QProcess program;
        program.setWorkingDirectory(qEnvironmentVariable("LUMAREK_DATA"));
        program.start(qEnvironmentVariable("LUMAREK_PROGRAM"), {});
        QVERIFY(program.waitForStarted());
        QVERIFY(!program.waitForFinished(1000)); // opened and running
        ::kill(pid_t(program.processId()), signal);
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
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
        QCOMPARE(QString(program.readAllStandardError()), QString("lumarek: no display to open the window on\n"));
        QCOMPARE(program.readAllStandardOutput(), QByteArray());
    }
};

QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"
