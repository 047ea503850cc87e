// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "process_figures.h"

#include <QDir>
#include <QFile>

#include <sys/resource.h>

namespace bench {

namespace {

// Reads thread figures from the text files under /proc and turns them into totals and differences.
// CountThread gathers one thread's figures, ThreadsOf does so for each task of a process, and
// CountOf adds those up over several processes. Between subtracts two such snapshots, which the
// caller takes at the ends of a span. A file that can't be read gives empty text, which parses to
// zero, so a thread that ends while it is being read yields zero figures and no error.
QByteArray ReadProc(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Matching from the start of the line keeps "voluntary_ctxt_switches" from hitting the
// "nonvoluntary" line. The value follows the colon and a tab, which trimmed() removes.
long long StatusField(const QByteArray& status, const QByteArray& key)
{
    for (const QByteArray& line : status.split('\n'))
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed().toLongLong();
    return 0;
}

ThreadCount CountThread(const QString& task)
{
    ThreadCount t;
    t.name = QString::fromUtf8(ReadProc(task + "/comm").trimmed());
    const QByteArray status = ReadProc(task + "/status");
    t.switches = StatusField(status, "voluntary_ctxt_switches") + StatusField(status, "nonvoluntary_ctxt_switches");
    // The scheduler's own count, in nanoseconds rather than clock ticks.
    t.cpu = lumarek::Nanos(ReadProc(task + "/schedstat").split(' ').value(0).toLongLong());
    return t;
}

} // namespace

std::map<pid_t, ThreadCount> ThreadsOf(pid_t process)
{
    std::map<pid_t, ThreadCount> threads;
    const QString tasks = QString("/proc/%1/task").arg(process);
    for (const QString& id : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        threads[pid_t(id.toInt())] = CountThread(tasks + '/' + id);
    return threads;
}

std::vector<ThreadDelta> Between(const std::map<pid_t, ThreadCount>& before, const std::map<pid_t, ThreadCount>& after)
{
    std::vector<ThreadDelta> out;
    for (const auto& [id, now] : after) {
        const auto was = before.find(id);
        // A thread that began within the span starts from zero, so all it has done counts.
        const ThreadCount start = was == before.end() ? ThreadCount{} : was->second;
        out.push_back({id, now.name, now.switches - start.switches, now.cpu - start.cpu});
    }
    return out;
}

ProcessCount CountOf(const std::vector<pid_t>& processes)
{
    ProcessCount sum;
    for (pid_t p : processes)
        for (const auto& [id, t] : ThreadsOf(p)) {
            sum.cpu += t.cpu;
            sum.switches += t.switches;
        }
    return sum;
}

lumarek::Nanos OwnCpu()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto span = [](const timeval& t) {
        return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec);
    };
    return span(usage.ru_utime) + span(usage.ru_stime);
}

} // namespace bench
