// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "sound_server.h"

#include <QString>

namespace bench {

struct WineRunOptions {
    QString exe;        // lumarek_win_bench.exe
    int countdowns = 2; // in each series
    int ticks = 40;
    int loadThreads = 0; // for the loaded series
    int idleSeconds = 10;
    int startups = 10;
    bool faults = false; // then the fault rows (bench/fault_rows.h)
    QString workFolder;
};

// The Windows build under Wine, measured from here as the Linux build is:
// start-up to first paint beside a bare window; then the real window's
// countdowns (idle, loaded, the process stopped across a tick) as a
// recording of the sink hears them against the yardstick played into the
// same recording; the context switches of all the process's threads idle and
// paused; and the fault rows, the same as the Linux benchmark's. Wine, its display and the private sound server are the
// caller's (bench/run-windows.sh): this process's environment names them.
int RunWineBenchmark(const WineRunOptions& options, const SoundServer& server, const QString& jsonFile);

} // namespace bench
