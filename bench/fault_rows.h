// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "beat_and_sound.h"
#include "heard_report.h"
#include "report.h"
#include "sound_server.h"

class TForm1;

namespace bench {

// Stop and Pauza pressed shortly before a beat and before the release: what
// is heard after them, against `targets`; `outputPartMs` is what the output
// holds beyond taking back (the sound delay given, on a rig that reports none).
void StopRows(Report& report, TForm1& window, const SoundRunOptions& options, const SoundServer& server,
              double outputPartMs);

// The sound server upset mid-countdown, as tests/sound/tst_sound_server.cpp
// upsets it: its sink suspended or the server frozen across the release,
// the server killed and started again, the program's stream removed shortly
// before a beat. What is heard after each, beside its target.
void FaultRows(Report& report, TForm1& window, const SoundRunOptions& options, const SoundServer& server);

} // namespace bench
