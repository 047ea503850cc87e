// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "sound_server.h"

#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using lumarek::Nanos;
using lumarek::SteadyNow;

namespace bench {

namespace {

// Controls a sound server through a script and pactl, and runs the helper programs that record
// what it plays. SoundServer keeps only the script's path and asks for processes, streams and sink
// state afresh on each call, by parsing command output; a command that fails without output reads
// as empty text. ChildProcess owns one forked program and ends it in its destructor.
// OutputRecording holds three of them, for the silence, the recorder and the log of the file's
// growth, and FramesPerSecond fits a line through that log. HeardSink decides from the environment
// which server and sink they use.
QByteArray Output(const QString& command)
{
    QByteArray out;
    if (FILE* pipe = popen(qPrintable(command), "r")) {
        char chunk[4096];
        while (std::size_t got = std::fread(chunk, 1, sizeof chunk, pipe))
            out.append(chunk, qsizetype(got));
        pclose(pipe);
    }
    return out;
}

void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }

} // namespace

std::vector<pid_t> SoundServer::Processes() const
{
    std::vector<pid_t> pids;
    // Text that isn't a number parses to 0 and is dropped. That matters to Signal: kill() takes 0
    // and negative numbers as whole groups of processes, our own among them.
    for (const QByteArray& line : Output("'" + script_ + "' pids 2>/dev/null").split('\n'))
        if (const int pid = line.trimmed().toInt(); pid > 0)
            pids.push_back(pid_t(pid));
    return pids;
}

void SoundServer::Signal(int signal) const
{
    for (pid_t pid : Processes())
        ::kill(pid, signal);
}

void SoundServer::Stop() const { Signal(SIGSTOP); }
void SoundServer::Continue() const { Signal(SIGCONT); }

void SoundServer::Kill() const { Signal(SIGKILL); }

bool SoundServer::Suspend(bool suspended) const
{
    return std::system(qPrintable("'" + script_ + "' suspend " + (suspended ? "1" : "0") + " 2>/dev/null")) == 0;
}

QStringList SoundServer::Streams(const QString& application) const
{
    QStringList numbers;
    for (const QByteArray& line : Output("'" + script_ + "' streams '" + application + "' 2>/dev/null").split('\n'))
        if (!line.trimmed().isEmpty())
            numbers << QString::fromLatin1(line.trimmed());
    return numbers;
}

bool SoundServer::Remove(const QString& stream) const
{
    return std::system(qPrintable("'" + script_ + "' remove '" + stream + "' 2>/dev/null")) == 0;
}

std::optional<double> SoundServer::SinkLatencyMs() const
{
    const QByteArray info = Output("pactl info 2>/dev/null");
    const qsizetype at = info.indexOf("Default Sink: ");
    if (at < 0)
        return std::nullopt;
    // "Default Sink: " is 14 characters long; the rest of its line is the name.
    const QByteArray sink = info.mid(at + 14, info.indexOf('\n', at) - at - 14).trimmed();
    // Each sink's block has its name before its latency, so this holds from one "Name:" line to
    // the next. "Latency: 1234 usec" gives 1.234.
    bool ours = false;
    for (const QByteArray& line : Output("pactl list sinks 2>/dev/null").split('\n')) {
        const QByteArray l = line.trimmed();
        if (l.startsWith("Name: "))
            ours = l.mid(6) == sink;
        // "Latency: 1234 usec, configured 5678 usec"
        if (ours && l.startsWith("Latency: "))
            return l.mid(9).split(' ').value(0).toDouble() / 1000;
    }
    return std::nullopt;
}

bool SoundServer::Restart() const { return std::system(qPrintable("'" + script_ + "' restart >/dev/null")) == 0; }

std::optional<Nanos> SoundServer::WaitSinkSuspended(Nanos limit) const
{
    const Nanos began = SteadyNow();
    while (SteadyNow() - began < limit) {
        for (const QByteArray& line : Output("pactl list short sinks 2>/dev/null").split('\n')) {
            const QList<QByteArray> words = line.split('\t');
            // The columns are parted by tabs, the name second and the state last. value(1) gives
            // an empty word on the blank last line, where [1] would be out of range.
            if (words.value(1) == "null" && words.last().trimmed() == "SUSPENDED")
                return SteadyNow() - began;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return std::nullopt;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::string& output)
{
    // Nothing is allocated after the fork: other threads may hold malloc's lock.
    std::vector<char*> args;
    // The pointers borrow argv's strings, which outlive the fork. execvp needs the null at the
    // end.
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    pid_ = fork();
    if (pid_ == 0) {
        // The copies made by dup2 don't inherit O_CLOEXEC, so the program keeps these two while
        // the descriptors they came from close at exec.
        dup2(out, 1);
        dup2(quiet, 2);
        execvp(args[0], args.data());
        // Reached only if execvp failed. _exit skips the exit handlers and stdio buffers copied
        // from the parent, which would otherwise run or be written twice.
        _exit(127);
    }
    close(out);
    close(quiet);
}

ChildProcess::~ChildProcess()
{
    // After a failed fork pid_ is -1, and kill(-1) would signal every process we may signal.
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    // Reaps the child, and blocks until it has really ended, so its output file is complete
    // afterwards.
    waitpid(pid_, nullptr, 0);
}

bool ChildProcess::Running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

HeardSink HeardSink::FromEnvironment()
{
    const QList<QByteArray> words = qgetenv("LUMAREK_BENCH_HEARD").split(' ');
    HeardSink heard{"", "null"};
    // "srv out.monitor" gives server "srv" and sink "out"; Monitor() puts the suffix back. Any
    // other form leaves the sink "null" on the default server.
    if (words.size() == 2 && words[1].endsWith(".monitor")) {
        heard.server = words[0].toStdString();
        heard.sink = words[1].chopped(int(std::strlen(".monitor"))).toStdString();
    }
    return heard;
}

namespace {
std::vector<std::string> OnHeardServer(std::vector<std::string> command)
{
    const HeardSink heard = HeardSink::FromEnvironment();
    if (!heard.server.empty())
        command.insert(command.begin() + 1, {"-s", heard.server});
    return command;
}
} // namespace

// Members are built in the order they are declared, so file_ is set before the children that use
// it. They end in reverse: the sampler first, the silence last.
OutputRecording::OutputRecording(QString file)
    : file_(std::move(file)),
      // At their default latency of 2 s, these two would have the sink work
      // in 2 s blocks.
      keepRunning_(OnHeardServer(
                       {"pacat", "--latency-msec=10", "--raw", "-d", HeardSink::FromEnvironment().sink, "/dev/zero"}),
                   "/dev/null"),
      recorder_(OnHeardServer({"parec", "--latency-msec=10", "-d", HeardSink::FromEnvironment().Monitor(), "--raw",
                               "--format=s16le", "--rate=" + std::to_string(Rate), "--channels=2"}),
                file_.toStdString()),
      // The clock's time (CLOCK_REALTIME runs at the steady clock's rate) and the size.
      growth_({"sh", "-c", "while :; do echo \"$(date +%s%N) $(stat -c %s \"$0\")\"; sleep 0.1; done",
               file_.toStdString()},
              file_.toStdString() + ".growth")
{
}

std::optional<double> OutputRecording::FramesPerSecond() const
{
    QFile log(file_ + ".growth");
    if (!log.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Least squares of frames against seconds, once the recording runs.
    std::vector<std::pair<double, double>> points;
    for (const QByteArray& line : log.readAll().split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        // Skips the samples from before any data came and the empty text after the last line
        // break. A frame is 4 bytes, two channels of 16 bits, so 176400 bytes are 44100 frames.
        if (words.size() == 2 && words[1].toLongLong() > 0)
            points.emplace_back(words[0].toDouble() / 1e9, words[1].toDouble() / 4);
    }
    // Too short a span would let the jitter of single samples sway the slope; it also keeps the
    // variance above zero.
    if (points.size() < 30 || points.back().first - points.front().first < 5)
        return std::nullopt;
    double meanT = 0, meanF = 0;
    for (const auto& [t, f] : points) {
        meanT += t - points.front().first;
        meanF += f;
    }
    meanT /= double(points.size());
    meanF /= double(points.size());
    double covariance = 0, variance = 0;
    for (const auto& [t, f] : points) {
        const double dt = t - points.front().first - meanT;
        covariance += dt * (f - meanF);
        variance += dt * dt;
    }
    return covariance / variance;
}

bool OutputRecording::WaitForData(Nanos limit) const
{
    const Nanos began = SteadyNow();
    while (SteadyNow() - began < limit) {
        // A recorder that has ended will bring no data, so there is no use in waiting out the
        // limit.
        if (!recorder_.Running())
            return false;
        if (QFileInfo(file_).size() > 0)
            return true;
        Pause();
    }
    return false;
}

} // namespace bench
