// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "report.h"
#include "sound_server.h"

#include "core/beat_clock.h"

class TForm1;

namespace bench {

// The window open, no countdown: what all our threads and the sound server
// do meanwhile. Starts once our stream has gone and the server has put its
// sink to rest, as a desktop at rest would.
void MeasureIdle(Report& report, TForm1& window, const SoundServer& server, lumarek::Nanos span);

} // namespace bench
