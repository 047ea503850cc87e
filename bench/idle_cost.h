// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "process_figures.h"
#include "report.h"
#include "sound_server.h"

#include "core/beat_clock.h"

class TForm1;

namespace bench {

// The window open, no countdown (or one that was started and paused, Pauza):
// what all our threads and the sound server do meanwhile. Starts once our
// stream has gone and the server has put its sink to rest, as a desktop at
// rest would.
enum class IdleKind { NoCountdown, Paused };
void MeasureIdle(Report& report, TForm1& window, const SoundServer& server, lumarek::Nanos span,
                 IdleKind kind = IdleKind::NoCountdown);

// The rows of an idle span (`idle` names it, "idle 10 s"): the context
// switches of all our threads, which of them did what, and the CPU of ours
// and of the sound server.
void ReportIdle(Report& report, const QString& idle, const std::vector<ThreadDelta>& threads, lumarek::Nanos ours,
                const ProcessCount& server);

} // namespace bench
