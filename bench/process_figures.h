// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "core/beat_clock.h"

#include <QString>

#include <map>
#include <sys/types.h>
#include <vector>

namespace bench {

// What one thread has done so far, from /proc.
struct ThreadCount {
    QString name;
    long long switches = 0; // voluntary and not
    lumarek::Nanos cpu{0};
};

// The threads of a process by id, as they are now.
std::map<pid_t, ThreadCount> ThreadsOf(pid_t process);

// What the threads did between two looks: one row per thread that was there
// at the end, which a thread that has ended by then is not.
struct ThreadDelta {
    pid_t id;
    QString name;
    long long switches;
    lumarek::Nanos cpu;
};
std::vector<ThreadDelta> Between(const std::map<pid_t, ThreadCount>& before, const std::map<pid_t, ThreadCount>& after);

// CPU time and context switches of whole processes, all their threads.
struct ProcessCount {
    lumarek::Nanos cpu{0};
    long long switches = 0;
};
ProcessCount CountOf(const std::vector<pid_t>& processes);

// This process's CPU time, including threads that have ended.
lumarek::Nanos OwnCpu();

} // namespace bench
