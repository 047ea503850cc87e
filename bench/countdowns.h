// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "core/beat_clock.h"
#include "sound/audio_out.h"
#include "sound/beep_waves.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class TForm1;

namespace bench {

// One countdown of the real window, as its clock and its mixer saw it.
struct CountdownRecord {
    lumarek::Nanos start{};            // the beat's origin, when Start was pressed
    std::vector<lumarek::Nanos> ticks; // when each tick came
    struct Mixed {
        lumarek::Beep kind;
        lumarek::Nanos callback; // the buffer's request
        int frame;               // where in it the sound starts
    };
    std::vector<Mixed> beeps;
    std::optional<Mixed> startSound;
    QStringList boxes;                             // the error boxes it showed, each answered at once
    lumarek::Nanos cpu{};                          // this process's, while it ran
    std::map<QString, lumarek::Nanos> cpuByThread; // of the threads there at its end, by name
    lumarek::Nanos length{};
};

// Where a sound's first sample lies, on the steady clock of the mixer.
inline lumarek::Nanos MixedAt(const CountdownRecord::Mixed& m)
{
    return m.callback + lumarek::Nanos(std::int64_t(1e9 * m.frame / lumarek::AudioOut::SampleRate));
}

// A span of the steady clock in milliseconds.
inline double Ms(lumarek::Nanos n) { return lumarek::Seconds(n) * 1000; }

// How far each tick of a countdown came from its place on the beat's grid, ms.
inline std::vector<double> TickErrors(const CountdownRecord& c)
{
    std::vector<double> errors;
    for (std::size_t k = 0; k < c.ticks.size(); ++k)
        errors.push_back(Ms(c.ticks[k] - (c.start + lumarek::Nanos::rep(k + 1) * lumarek::TickInterval)));
    return errors;
}

// What both benchmarks play into each recording after the program's
// countdowns (the Linux one) or before them (the Windows one), and how long
// each stall of the stopped program lasts, seconds.
inline constexpr int YardstickClicks = 8;
inline const std::vector<double> StallSeconds{0.6, 3.0};

// A box (a stream that could not be opened, say) would wait for a user and
// hold up the series: each is noted and answered at once, as a racer would.
class BoxAnswer : public QObject {
public:
    BoxAnswer();
    ~BoxAnswer() override;
    QStringList Take() { return std::exchange(seen_, {}); }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    QStringList seen_;
};

// Busy threads for a loaded run: two a core unless told otherwise, at
// ordinary priority, as other programs' work would be.
class CpuLoad {
public:
    explicit CpuLoad(int threads);
    ~CpuLoad();
    CpuLoad(const CpuLoad&) = delete;
    CpuLoad& operator=(const CpuLoad&) = delete;

private:
    struct Workers;
    std::unique_ptr<Workers> workers_;
};

// Runs countdowns of `ticks` ticks one after another: the first at once,
// each later one as soon as the stream of the one before has gone away.
// Returns what each saw; a countdown whose stream never went away within
// `settle` ends the series. With `holdWindow`, the window's thread is held
// busy for that long across every fifth tick, from 200 ms before it.
// `onTick` is told of each tick as it comes: the countdown (from 0) and how
// many ticks it has had.
using TickHook = std::function<void(int countdown, int ticks)>;
std::vector<CountdownRecord> RunCountdowns(TForm1& window, int countdowns, int ticks, lumarek::Nanos settle,
                                           lumarek::Nanos holdWindow = lumarek::Nanos(0), const TickHook& onTick = {});

// Runs the event loop until `done` or `limit` has passed; whether it was done.
bool WaitUntil(const std::function<bool()>& done, lumarek::Nanos limit);

} // namespace bench
