// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "heard_figures.h"
#include "report.h"

#include <optional>

namespace bench {

// The targets of what is heard, which differ by platform and by the path to
// the ear; the rows are the same for both benchmarks. A target of NAN is
// none: the figure is printed for reading.
struct HeardTargets {
    double idleP99, idleMax; // the heard beat's |interval - 500 ms|, ms
    double loadedP99, loadedMax;
    double heldMax;              // no heard beep moves by more, the window thread held
    double firstBeep;            // +- ms of Start + 500 ms + the path's fixed delay
    double tickToHeardMedian;    // tick -> heard, +- ms: the median
    double tickToHeard;          // and the worst
    double stallOffGrid;         // the beeps after a process stall, ms off their grid
    double startSound;           // +- ms of its tick's heard beat
    double idleTick, loadedTick; // the worst tick's error against the beat's grid, ms
    const char* steps = nullptr; // what a target of the path's own steps is called
};
// Straight into a sound server's sink.
constexpr HeardTargets LinuxTargets{0.5, 1, 1, 2, 1, 1, 1, 2, 1, 1, 0.5, 2.5};
// Through a tunnel sink, which delivers in steps of its own of up to 30 ms:
// the beat is that rig's, not the program's.
constexpr HeardTargets TunnelTargets{NAN, NAN, NAN, NAN, NAN, 30, 2, 30, 30, 30, 0.5, 2.5, "the rig's steps"};
// Through a loopback whose delay the user gives (--sound-delay).
constexpr HeardTargets LoopbackTargets{1, 2, 1, 2, 2, 2, 2, 5, 2, 2, 0.5, 2.5};
constexpr HeardTargets WineTargets{1, 2, 2, 5, 1, 2, NAN, 10, 2, 2, 2, 5};
// The targets of a path by its name: "tunnel", "loopback" or "" (a server).
const HeardTargets& TargetsOf(const QString& path);

// The series both benchmarks run: the machine idle, loaded by busy threads,
// and the window thread held across every fifth tick.
enum class SeriesKind { Idle, Loaded, Held };
QString SeriesHow(SeriesKind kind, int loadThreads);

// The ticks of a series' countdowns: how many, the worst one's error
// against the beat's grid (the held series' ticks come late by design, and
// what counts is what is heard) and each countdown's drift at its last tick.
void ReportTicks(Report& report, const std::vector<CountdownRecord>& countdowns, const QString& how, SeriesKind kind,
                 const HeardTargets& targets);

// The heard beat, the first beep after Start and the start sound against
// its beat, from a series' recording; `rate` is the recorded sink's
// measured rate, frames a steady second.
void ReportHeard(Report& report, const HeardFigures& heard, std::size_t countdowns, std::optional<double> rate,
                 const QString& how, SeriesKind kind, const HeardTargets& targets);

// Tick -> heard, from the recording against the yardstick's clicks in it.
void ReportTickToHeard(Report& report, const HeardFigures& heard, std::size_t yardstickClicks, const QString& how,
                       const HeardTargets& targets);

// The process stopped `seconds` mid-countdown and then went on: what was
// heard after, or why nothing could be read (`stall` empty).
void ReportStall(Report& report, double seconds, const std::optional<StallHeard>& stall, const QString& why,
                 lumarek::Nanos stopped, const HeardTargets& targets);

// "+1.2 -0.3 ..."
QString List(const std::vector<double>& v);
double WorstAbs(const std::vector<double>& v);

} // namespace bench
