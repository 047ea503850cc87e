// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "report.h"
#include "sound_server.h"

#include "core/beat_clock.h"

#include <QString>

namespace bench {

struct SoundRunOptions {
    int countdowns = 4;
    int ticks = 64;      // each; a countdown also holds 0..9 ticks at the end
    int loadThreads = 0; // for the loaded countdowns
    int idleSeconds = 10;
    QString workFolder;          // recordings and logs
    QString path;                // to the ear: "" (a server's sink), "tunnel" or "loopback" (HeardTargets)
    lumarek::Nanos soundDelay{}; // the program's --sound-delay
    bool faults = false;         // the server upset mid-countdown (FaultRows)
};

// Runs the program in this process, as its entry point does, and measures
// the countdowns on an idle and then a loaded machine, as the sound server
// plays and a recording of its output hears them, and the idle cost between.
int RunSoundBenchmark(int argc, char** argv, const SoundRunOptions& options, const SoundServer& server,
                      const QString& jsonFile);

} // namespace bench
