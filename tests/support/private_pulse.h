// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <utility>
#include <sys/types.h>

// A PulseAudio server of the test's own, with a null sink, in a runtime
// folder of its own that this process's sound connects to, started by
// tools/sound-server.sh as every private server is, or one of that script's
// rigs (`kind`, with its option). It can be stopped, continued, killed and
// started again, and is ended at the end.
class PrivatePulse {
public:
    explicit PrivatePulse(QStringList kind = {"pulseaudio"}) : kind_(std::move(kind))
    {
        qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
        qunsetenv("LUMAREK_SOUND_OUTPUT"); // the program's own choice
        qunsetenv("PULSE_SERVER");
        Start();
    }
    ~PrivatePulse()
    {
        Continue();
        Kill();
        if (kind_ != QStringList{"pulseaudio"})
            QProcess::execute(LUMAREK_SOUND_SERVER_SCRIPT, {"end"}); // the rig's other servers
    }
    PrivatePulse(const PrivatePulse&) = delete;
    PrivatePulse& operator=(const PrivatePulse&) = delete;

    bool Running() const { return pid_ > 0; }

    void Start()
    {
        // The script waits until the server answers with its null sink.
        QProcess::execute(LUMAREK_SOUND_SERVER_SCRIPT, QStringList{"start"} + kind_);
        QFile pidFile(runtime_.filePath("pulse/pid"));
        if (pidFile.open(QIODevice::ReadOnly))
            pid_ = pid_t(pidFile.readAll().trimmed().toLong());
    }
    void Stop() { Signal(SIGSTOP); }
    void Continue() { Signal(SIGCONT); }
    void Kill()
    {
        if (pid_ <= 0)
            return;
        Signal(SIGKILL);
        QElapsedTimer clock;
        clock.start();
        while (::kill(pid_, 0) == 0 && clock.elapsed() < 5000)
            QThread::msleep(10);
        pid_ = 0;
        QFile::remove(runtime_.filePath("pulse/pid"));
    }

    // The streams playing into the server, as `pactl` lists them.
    QByteArray SinkInputs() const { return Pactl({"list", "sink-inputs"}); }
    // Of them, those of `application`; with `corked` ("yes" or "no"), those
    // at rest or playing.
    int StreamsNamed(const QByteArray& application, const QByteArray& corked = {}) const
    {
        int streams = 0;
        for (const QByteArray& input : SinkInputs().split('#'))
            streams += input.contains("application.name = \"" + application + "\"")
                && (corked.isEmpty() || input.contains("Corked: " + corked + "\n"));
        return streams;
    }

    // The null sink rests: no stream keeps it awake.
    bool SinkSuspended() const { return Pactl({"list", "short", "sinks"}).contains("SUSPENDED"); }

    // The server's numbers of the streams playing into it.
    QStringList StreamNumbers() const
    {
        QStringList numbers;
        for (const QByteArray& line : Pactl({"list", "short", "sink-inputs"}).split('\n'))
            if (!line.trimmed().isEmpty())
                numbers << QString::fromLatin1(line.split('\t').value(0));
        return numbers;
    }
    // Ends every stream playing into the server, as when a device goes, as
    // the benchmark's fault rows do.
    void RemoveStreams() const
    {
        QProcess streams;
        streams.start(LUMAREK_SOUND_SERVER_SCRIPT, {"streams"});
        streams.waitForFinished(5000);
        for (const QByteArray& number : streams.readAllStandardOutput().split('\n'))
            if (!number.trimmed().isEmpty())
                QProcess::execute(LUMAREK_SOUND_SERVER_SCRIPT, {"remove", QString::fromLatin1(number.trimmed())});
    }

    QString RuntimeDir() const { return runtime_.path(); }
    // parec's arguments for the sink that is heard: a rig's far one.
    QStringList HeardSource() const
    {
        QProcess script;
        script.start(LUMAREK_SOUND_SERVER_SCRIPT, {"heard"});
        script.waitForFinished();
        const QStringList heard = QString::fromLocal8Bit(script.readAllStandardOutput()).trimmed().split(' ');
        return {"-s", heard.value(0), "-d", heard.value(1)};
    }

private:
    QByteArray Pactl(const QStringList& arguments) const
    {
        QProcess pactl;
        pactl.start("pactl", arguments);
        if (!pactl.waitForFinished(2000)) {
            pactl.kill();
            pactl.waitForFinished();
            return {};
        }
        return pactl.readAllStandardOutput();
    }
    void Signal(int signal)
    {
        if (pid_ > 0)
            ::kill(pid_, signal);
    }

    QStringList kind_;
    QTemporaryDir runtime_{QDir::tempPath() + "/lumarek-pulse.XXXXXX"};
    pid_t pid_ = 0;
};
