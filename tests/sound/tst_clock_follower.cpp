// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "sound/clock_follower.h"

#include <doctest/doctest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace lumarek;

namespace {

constexpr int Rate = 44100;
constexpr std::int64_t Buffer = 256;

// One step of a row: a buffer asked for at `ms` that begins with `frame`,
// the device's clock saying that `frame` is heard at `ms`, a sound meant
// for `ms` that must start at `frame`, or the output told that it stood
// still and plays again.
enum class What { Buffer, Heard, Sound, Resumed };
struct Step {
    What what;
    double ms;
    std::int64_t frame;
};

Nanos AtMs(double ms) { return std::chrono::duration_cast<Nanos>(std::chrono::duration<double, std::milli>(ms)); }

// Buffers one after another from `fromFrame` until `untilMs`, asked for at
// the pace of a device whose clock runs `speed` times the system's; `burst`
// buffers are asked for at once.
std::vector<Step> Buffers(std::int64_t fromFrame, double untilMs, double speed = 1.0, int burst = 1, double shiftMs = 0)
{
    std::vector<Step> steps;
    for (std::int64_t frame = fromFrame;; frame += Buffer) {
        const std::int64_t burstStart = fromFrame + (frame - fromFrame) / (burst * Buffer) * (burst * Buffer);
        const double ms = 1000.0 * double(burstStart) / (Rate * speed) + shiftMs;
        if (ms > untilMs)
            return steps;
        steps.push_back({What::Buffer, ms, frame});
    }
}

std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// `count` buffers from `fromFrame`, all asked for at `ms`.
std::vector<Step> Burst(std::int64_t fromFrame, int count, double ms)
{
    std::vector<Step> steps;
    for (int i = 0; i < count; ++i)
        steps.push_back({What::Buffer, ms, fromFrame + i * Buffer});
    return steps;
}

std::vector<Step> Sound(double ms, std::int64_t frame) { return {{What::Sound, ms, frame}}; }
std::vector<Step> OneBuffer(double ms, std::int64_t frame) { return {{What::Buffer, ms, frame}}; }
std::vector<Step> Heard(double ms, std::int64_t frame) { return {{What::Heard, ms, frame}}; }
std::vector<Step> Resumed(double ms) { return {{What::Resumed, ms, 0}}; }

// The device's clock read every 10 ms from `fromMs` until `untilMs`: it plays
// `framesPer10Ms` frames in each, and frame `atFrame` at `fromMs`.
std::vector<Step> DeviceClock(double fromMs, double untilMs, std::int64_t atFrame, double framesPer10Ms = 441)
{
    std::vector<Step> steps;
    for (int i = 0; fromMs + 10 * i <= untilMs; ++i)
        steps.push_back({What::Heard, fromMs + 10 * i, atFrame + std::llround(i * framesPer10Ms)});
    return steps;
}

// The frame a steady 44.1 kHz clock plays at `ms`.
constexpr std::int64_t FrameAtMs(double ms) { return std::int64_t(ms * Rate / 1000); }

struct Row {
    const char* name;
    std::vector<Step> steps;
};

template <std::size_t N>
void Run(const Row (&rows)[N])
{
    for (const Row& row : rows) {
        INFO(std::string(row.name));
        ClockFollower clock(Rate);
        int sound = 0;
        for (const Step& step : row.steps) {
            if (step.what == What::Buffer) {
                clock.BufferAsked(AtMs(step.ms), step.frame);
                continue;
            }
            if (step.what == What::Heard) {
                clock.FrameHeard(AtMs(step.ms), step.frame);
                continue;
            }
            if (step.what == What::Resumed) {
                clock.Resumed();
                continue;
            }
            ++sound;
            INFO("sound ", sound);
            CHECK(clock.FrameFor(AtMs(step.ms)) == step.frame);
        }
    }
}

} // namespace

TEST_CASE("buffer times turn into the frames heard at a time")
{
    const Row rows[] = {
        {"one buffer: the nominal rate from it", OneBuffer(0, 0) + Sound(10, 441)},
        {"steady clock: on the line", Buffers(0, 990) + Sound(1000, 44100)},
        // 44100 × 1.0015 frames a second, once the buffers span two seconds.
        {"device 0.15% fast: its own rate", Buffers(0, 2500, 1.0015) + Sound(3200, 141332)},
        // The last buffer of a burst is written when the first plays: the
        // line lies above the middle of each burst by half a burst.
        {"buffers asked for four at a time", Buffers(0, 990, 1.0, 4) + Sound(1000, 44100 + 768)},
        {"a stall starts the line afresh",
         Buffers(0, 990) + OneBuffer(3000, FrameAtMs(990) / Buffer * Buffer + Buffer)
             + Sound(3010, FrameAtMs(990) / Buffer * Buffer + Buffer + 441)},
        {"a time already past plays with the buffer being mixed", Buffers(0, 990) + Sound(500, 43520)},
        {"a time more than a second ahead plays at once", Buffers(0, 990) + Sound(3000, 43520)},
        {"the next beat lies the clock's distance from the last",
         Buffers(0, 990) + Sound(1000, 44100) + Buffers(43776, 1490) + Sound(1500, 66150)},
        // The clock's rate is known from six seconds of buffers.
        // From 6 s on, every buffer is asked for 5 ms sooner; 0.0004 of 0.3 s
        // is 5.3 frames.
        {"a line that jumps is followed by 0.2 ms a beat",
         Buffers(0, 5990) + Sound(6000, 264600) + Buffers(264192, 6290, 1.0, 1, -5) + Sound(6300, 264600 + 13230 + 5)},
        // One buffer 7 ms before its time, among six seconds of them.
        {"one buffer asked for early moves no beat",
         Buffers(0, 2990) + OneBuffer(2988, 132096) + Buffers(132352, 5990) + Sound(6000, 264600)
             + Buffers(264192, 6490) + Sound(6500, 264600 + 22050)},
        // After three seconds of nothing, half a second of buffers at once,
        // then the clock's pace again from 65792 at 4005 ms.
        {"a server making up for a stall: the line starts after it",
         Buffers(0, 990) + Burst(43776, 86, 4000) + Buffers(65792, 4100, 1.0, 1, 4005 - 65792 / 44.1)
             + Sound(4105, 65792 + 4410)},
    };
    Run(rows);
}

// Buffers are asked for eight at a time (46 ms), the first of each 60 ms
// before it is heard; the device's clock says exactly what it plays.
TEST_CASE("the device's own clock turns into the frames heard at a time")
{
    const std::vector<Step> bursts = Buffers(0, 2990, 1.0, 8, -60);
    const Row rows[] = {
        {"bursty asks, exact clock: on the beat, not half a burst off",
         bursts + DeviceClock(0, 2990, 0) + Sound(3200, FrameAtMs(3200))},
        {"the next beats on the clock, the asks still bursty",
         bursts + DeviceClock(0, 2990, 0) + Sound(3200, FrameAtMs(3200)) + Buffers(135168, 3490, 1.0, 8, -60)
             + DeviceClock(3000, 3490, FrameAtMs(3000)) + Sound(3700, FrameAtMs(3700))},
        // 44150 frames a second, a device 0.11% fast, from its first points
        // (whose frames, rounded, lie half a frame above its line every other one).
        {"a device running fast: its own rate", bursts + DeviceClock(0, 2990, 0, 441.5) + Sound(3200, 141280 + 1)},
        // The clock stands at 88200 from 2000 ms to 2200 ms, then plays on:
        // from then on every frame is heard 200 ms later than before.
        {"a device that stood still: the line after it",
         bursts + DeviceClock(0, 2000, 0) + DeviceClock(2010, 2200, FrameAtMs(2000), 0)
             + DeviceClock(2210, 2990, FrameAtMs(2010)) + Sound(3400, FrameAtMs(3200))},
        // The clock stands still for 16 ms at 2000 ms; the next beat moves
        // towards the new line by 0.2 ms, as after any line that jumps.
        {"a device that stood still a little: the beat eases over",
         bursts + DeviceClock(0, 2000, 0) + Sound(3200, FrameAtMs(3200)) + DeviceClock(2010, 2020, FrameAtMs(2000), 0)
             + DeviceClock(2030, 2990, FrameAtMs(2014)) + Sound(3700, FrameAtMs(3700) - 9)},
        // A stream at rest for 6 ms, woken at once: no gap in the readings
        // tells of it, but every frame from then on is heard 6 ms later.
        {"a stream woken from its rest: the line after it, not along the top of both",
         bursts + DeviceClock(0, 2000, 0) + Resumed(2004) + DeviceClock(2010, 2990, FrameAtMs(2004))
             + Sound(3400, FrameAtMs(3394))},
        {"no reading for a while: the line starts afresh",
         bursts + DeviceClock(0, 1000, 0) + DeviceClock(1500, 2990, FrameAtMs(1400)) + Sound(3200, FrameAtMs(3100))},
        // Read at 0 ms, before the stream started at 8 ms, Wine's clock
        // stands at the stream's first frame; from 18 ms on it steps by a
        // period every 10 ms.
        {"a clock read before its stream started: the line from its first step",
         bursts + Heard(0, 0) + DeviceClock(18, 2990, 441) + Sound(3200, FrameAtMs(3192))},
        {"a sound placed by the reading before the start: the next one on the stepping clock, not eased from it",
         OneBuffer(0, 0) + Heard(0, 0) + Sound(20, FrameAtMs(20)) + DeviceClock(18, 480, 441) + OneBuffer(490, 21504)
             + Sound(500, FrameAtMs(492))},
        // Read at 0 ms and 10 ms, the clock's first frames both on the line.
        {"a clock that moves from its first reading: on its line",
         bursts + DeviceClock(0, 2990, 0) + Sound(3200, FrameAtMs(3200))},
    };
    Run(rows);
}

TEST_CASE("a device that asks for a buffer every 62 ms has not stalled between them")
{
    using namespace std::chrono_literals;
    // A tunnel to another server: 2756 frames asked for every 62.5 ms, the
    // device's clock read after each. Where the follower knows that its
    // queue holds a quarter of a second, the gaps are no stalls; else each
    // one breaks the line, and no sound finds its frame.
    for (const bool queueKnown : {true, false}) {
        INFO("queue known: ", queueKnown);
        ClockFollower clock(Rate);
        if (queueKnown)
            clock.SetStallAfter(127ms);
        bool alwaysLined = true;
        constexpr int Asks = 40;
        for (int k = 0; k < Asks; ++k) {
            const double ms = 62.5 * k;
            clock.BufferAsked(AtMs(ms), 2756 * k + 11025);
            alwaysLined = alwaysLined && clock.HasLine();
            clock.FrameHeard(AtMs(ms + 1), FrameAtMs(ms + 1));
        }
        CHECK(alwaysLined == queueKnown);
        if (queueKnown)
            CHECK(std::abs(clock.FrameFor(AtMs(62.5 * Asks + 300)) - FrameAtMs(62.5 * Asks + 300)) <= 1);
    }
}

namespace {

// A line of tests/sound/pulse-ran-dry.txt: an answer, or the notice that the
// stream ran dry.
struct Answer {
    double ms;
    std::int64_t frame = 0;
    std::int64_t written = 0;
    bool dry = false;
};

std::vector<Answer> RecordedAnswers()
{
    const char* file = std::getenv("LUMAREK_RAN_DRY_ANSWERS");
    std::ifstream in(file ? file : "");
    std::vector<Answer> answers;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        Answer a;
        std::string second;
        words >> a.ms >> second;
        a.dry = second == "dry";
        if (!a.dry) {
            a.frame = std::stoll(second);
            words >> a.written;
        }
        answers.push_back(a);
    }
    return answers;
}

} // namespace

// Each time the stream ran dry, its frames were heard 7-9 ms later from then
// on; the server said so at once, and its next answer shows it. A sound is
// placed 100 ms before its time, as the mixer places one laid ahead, on what
// was known then; only one whose 100 ms a step fell into cannot know it.
// The sounds are judged from the first step the line meets with its own
// rate, two seconds of answers in: a fresh line has the nominal rate until
// then, and eases off it.
TEST_CASE("a sound server's stream that ran dry: the sounds after it on the frames heard then")
{
    const std::vector<Answer> answers = RecordedAnswers();
    REQUIRE_MESSAGE(answers.size() > 200, "LUMAREK_RAN_DRY_ANSWERS names tests/sound/pulse-ran-dry.txt");
    constexpr double PlaceAhead = 100;
    constexpr double Every = 50;
    // The frame heard at `ms`, by the first answer at or after it, and
    // whether the stream ran dry between `sinceMs` and that answer.
    const auto heard = [&](double ms, double sinceMs, bool& steppedMeanwhile) {
        steppedMeanwhile = false;
        for (const Answer& a : answers) {
            if (a.dry && a.ms > sinceMs)
                steppedMeanwhile = true;
            if (!a.dry && a.ms >= ms)
                return double(a.frame) - (a.ms - ms) * Rate / 1000;
        }
        return -1.0;
    };
    for (const bool told : {true, false}) {
        INFO("the server's notices passed on: ", told);
        ClockFollower clock(Rate);
        double nextSound = 500;
        bool judging = false;
        double worstMs = 0;
        int judged = 0;
        for (const Answer& a : answers) {
            for (; !a.dry && a.ms > nextSound - PlaceAhead; nextSound += Every) {
                const double frame = double(clock.FrameFor(AtMs(nextSound)));
                bool stepped = false;
                const double truth = heard(nextSound, nextSound - PlaceAhead, stepped);
                if (truth < 0 || stepped || !judging)
                    continue;
                worstMs = std::max(worstMs, std::abs(frame - truth) * 1000 / Rate);
                ++judged;
            }
            if (a.dry) {
                judging = judging || a.ms - answers.front().ms >= 2000;
                if (told)
                    clock.RanDry();
                continue;
            }
            clock.BufferAsked(AtMs(a.ms), a.written);
            clock.FrameHeard(AtMs(a.ms), a.frame);
        }
        CHECK(judged > 35);
        // Easing over each step instead, the sounds after it lie milliseconds late.
        if (told)
            CHECK(worstMs < 0.1);
        else
            CHECK(worstMs > 5);
    }
}
