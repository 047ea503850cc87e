// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "report.h"
#include "sound_server.h"

namespace bench {

// Start-up against its yardsticks, and how the program starts and ends
// with the sound server stopped, fresh or as usual; each start is the real
// program in a child process, started as its entry point starts it.
void MeasureStartUp(Report& report, int runs, const SoundServer& server);

// The child's side: `lumarek_bench --program-child` runs the program, tells
// when its first window is painted, and closes the main window once that is.
constexpr const char* ProgramChildOption = "--program-child";
int RunProgramChild(int argc, char** argv);

} // namespace bench
