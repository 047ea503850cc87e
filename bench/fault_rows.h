// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "beat_and_sound.h"
#include "countdowns.h"
#include "heard_report.h"
#include "report.h"
#include "sound_server.h"

#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

class TForm1;

namespace bench {

// The rows both benchmarks run, the Linux window in this process and the
// Windows one under Wine: the sound server upset mid-countdown, as
// tests/sound/tst_sound_server.cpp upsets it (its sink suspended or the
// server frozen across the release, the server killed and started again,
// the program's stream removed shortly before a beat), and Stop and Pauza
// pressed shortly before a beat and before the release. The server is
// upset from here, the buttons pressed by the window's own program; what is
// heard is read here, from a recording of the sink, by the same code.
enum class Upset { Stop, Pauza, Suspend, Freeze, Kill, Remove };

struct FaultRow {
    QString name;
    Upset upset;
    int beforeMs; // before the beat
    int forMs;    // how long the upset lasts
    bool release; // the beat is the release; otherwise UpsetBeat
    int ticks;    // of the countdown, before its hold
};
constexpr int UpsetBeat = 6; // the beat a row's upset comes before, unless the release's

// Stop 50, 100, 200 ms before a beat and before the release.
std::vector<FaultRow> StopPlan();
// The server's upsets and Pauza; the kill last, as after it Wine 8 opens no
// new stream in that process.
std::vector<FaultRow> FaultPlan();

// The monitor of the heard sink recorded, tied to the steady clock by the
// yardstick played into it at the end, and, where `before`, at the start
// too: the recorded sink's clock strays from the steady one by some ppm,
// which over a minute's recording would move a sound by milliseconds, and
// the two sets of clicks tell how far it strayed.
class Recorded {
public:
    Recorded(const QString& file, bool before);
    // Plays the yardstick and reads the onsets heard, on the steady clock;
    // with `problem` told where the recording could not be tied to it
    // (the onsets then are only roughly there), empty where nothing was recorded.
    std::vector<Onset> Hear(QString& problem) const;

private:
    OutputRecording recording_;
    std::optional<lumarek::Nanos> began_;
    std::vector<lumarek::Nanos> first_;
};

// One row's countdown and its upset, as they went.
struct RowRun {
    FaultRow row;
    CountdownRecord countdown;
    int release = 0;                      // the release's beat: Start + release * 500 ms
    lumarek::Nanos upsetAt{}, upsetEnd{}; // the upset began; it ended (the server answered again)
    bool releaseShown = false;            // a Stop or Pauza: the window showed the release all the same
    std::optional<double> sinkLatencyMs;
    bool failed = false;             // a command of the upset failed
    std::unique_ptr<Recorded> after; // a killed server's recording, begun once it answers
    std::vector<Onset> heard;        // of this countdown, on the steady clock
    QString problem;
};

// When `run`'s upset comes, for a countdown whose beat began at `beatStart`.
lumarek::Nanos UpsetMoment(const RowRun& run, lumarek::Nanos beatStart);

// Upsets the server as `run`'s row says at `at`, from a thread of its own,
// which this returns (none for a press). Both windows name their stream
// "Lumarek" (under Wine, from the program's version resource).
std::thread UpsetServer(RowRun& run, lumarek::Nanos at, const SoundServer& server, const QString& workFolder);

// How a benchmark runs a row on its window: `run` fills in the countdown
// (its ticks, the boxes it showed), the release's beat and the upset's
// times, starting the server's upset by UpsetServer; `settle` waits that
// long with the window going on, and returns the boxes shown meanwhile.
struct RowDriver {
    std::function<void(RowRun&)> run;
    std::function<QStringList(lumarek::Nanos)> settle;
};

// Runs the rows one after another, those after which the recording would
// have a gap each with a recording of its own, and reads what was heard.
std::vector<RowRun> RunRows(const std::vector<FaultRow>& rows, const RowDriver& driver, const QString& workFolder,
                            const QString& name);

// The targets that differ by platform: how far a new stream's beats may lie
// off the grid, ms, and what may be heard after a press.
struct FaultTargets {
    double removal;
    std::function<double(const RowRun&)> afterPress; // ms
    QString afterPressTarget;
};

// What is heard after each Stop, beside `targets`.
void ReportStopRows(Report& report, const std::vector<RowRun>& runs, const FaultTargets& targets);
// What is heard after each upset and each Pauza, beside `targets`.
void ReportFaultRows(Report& report, const std::vector<RowRun>& runs, const FaultTargets& targets);

// The Linux window in this process: Stop rows, against what the output
// holds beyond taking back (`outputPartMs`: the sound delay given, on a rig
// that reports none).
void StopRows(Report& report, TForm1& window, const SoundRunOptions& options, const SoundServer& server,
              double outputPartMs);
void FaultRows(Report& report, TForm1& window, const SoundRunOptions& options, const SoundServer& server);

} // namespace bench
