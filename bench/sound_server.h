// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "core/beat_clock.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace bench {

// The private sound server that run.sh started, through tools/sound-server.sh.
// Only its processes are ever signalled.
class SoundServer {
public:
    explicit SoundServer(QString script) : script_(std::move(script)) {}

    std::vector<pid_t> Processes() const;
    void Stop() const; // SIGSTOP: there, but answers nothing
    void Continue() const;
    void Kill() const;    // SIGKILL, as when it crashes
    bool Restart() const; // a fresh server with a fresh null sink
    // The sink the program plays into suspended or woken (pactl suspend-sink).
    bool Suspend(bool suspended) const;
    // The numbers of the streams of `application` playing into the server;
    // and one of them ended, as when its device goes.
    QStringList Streams(const QString& application) const;
    bool Remove(const QString& stream) const;
    // What the default sink says it holds, ms (pactl's "Latency").
    std::optional<double> SinkLatencyMs() const;
    // Waits until the null sink has been suspended, as a desktop's is with
    // no stream; how long that took, or nothing within `limit`.
    std::optional<lumarek::Nanos> WaitSinkSuspended(lumarek::Nanos limit) const;

private:
    void Signal(int signal) const;
    QString script_;
};

// A helper program started and ended by the benchmark, its output to a file.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& argv, const std::string& output);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    bool Running() const;
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

// Where what is heard is recorded (tools/sound-server.sh heard, which run.sh
// passes on in LUMAREK_BENCH_HEARD as "SERVER SOURCE"): on a rig, a sink of
// another server than the program's, or one behind a delay.
struct HeardSink {
    std::string server; // empty: the default
    std::string sink;
    std::string Monitor() const { return sink + ".monitor"; }
    static HeardSink FromEnvironment();
};

// The null sink's monitor recorded to a raw file (s16 stereo 44.1 kHz) for
// as long as this lives; a stream of silence keeps the sink running
// meanwhile, so that the recording has no gaps. The sink's clock is not the
// steady clock: a sampler beside the recorder notes how the file grows.
class OutputRecording {
public:
    static constexpr int Rate = 44100; // frames a second, as the sink's clock counts them
    explicit OutputRecording(QString file);
    // Whether data arrives.
    bool WaitForData(lumarek::Nanos limit) const;
    const QString& File() const { return file_; }
    // Frames recorded a second of the steady clock, from the file's growth
    // so far; nothing before a few seconds of it.
    std::optional<double> FramesPerSecond() const;

private:
    QString file_;
    ChildProcess keepRunning_;
    ChildProcess recorder_;
    ChildProcess growth_;
};

} // namespace bench
