// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "sound/clock_follower.h"

#include <doctest/doctest.h>

#include <cmath>
#include <cstdint>
#include <vector>

using namespace lumarek;

namespace {

constexpr int Rate = 44100;
constexpr std::int64_t Buffer = 256;

// One step of a row: a buffer asked for at `ms` that begins with `frame`, or
// a sound meant for `ms` that must start at `frame`.
struct Step {
    bool ask;
    double ms;
    std::int64_t frame;
};

Nanos AtMs(double ms) { return std::chrono::duration_cast<Nanos>(std::chrono::duration<double, std::milli>(ms)); }

// Buffers one after another from `fromFrame` until `untilMs`, asked for at
// the pace of a device whose clock runs `speed` times the system's; `burst`
// buffers are asked for at once.
std::vector<Step> Buffers(std::int64_t fromFrame, double untilMs, double speed = 1.0, int burst = 1,
                          double shiftMs = 0)
{
    std::vector<Step> steps;
    for (std::int64_t frame = fromFrame;; frame += Buffer) {
        const std::int64_t burstStart = fromFrame + (frame - fromFrame) / (burst * Buffer) * (burst * Buffer);
        const double ms = 1000.0 * double(burstStart) / (Rate * speed) + shiftMs;
        if (ms > untilMs)
            return steps;
        steps.push_back({false, ms, frame});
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
        steps.push_back({false, ms, fromFrame + i * Buffer});
    return steps;
}

std::vector<Step> Sound(double ms, std::int64_t frame) { return {{true, ms, frame}}; }
std::vector<Step> OneBuffer(double ms, std::int64_t frame) { return {{false, ms, frame}}; }

// The frame a steady 44.1 kHz clock plays at `ms`.
constexpr std::int64_t FrameAtMs(double ms) { return std::int64_t(ms * Rate / 1000); }

} // namespace

TEST_CASE("buffer times turn into the frames heard at a time")
{
    struct Row {
        const char* name;
        std::vector<Step> steps;
    };
    const Row rows[] = {
        {"one buffer: the nominal rate from it", OneBuffer(0, 0) + Sound(10, 441)},
        {"steady clock: on the line", Buffers(0, 990) + Sound(1000, 44100)},
        // 44100 × 1.005 frames a second, once the buffers span two seconds.
        {"device 0.5% fast: its own rate", Buffers(0, 2500, 1.005) + Sound(3200, 141826)},
        // The last buffer of a burst is written when the first plays: the
        // line lies above the middle of each burst by half a burst.
        {"buffers asked for four at a time", Buffers(0, 990, 1.0, 4) + Sound(1000, 44100 + 768)},
        {"a stall starts the line afresh", Buffers(0, 990) + OneBuffer(3000, FrameAtMs(990) / Buffer * Buffer + Buffer)
                                                + Sound(3010, FrameAtMs(990) / Buffer * Buffer + Buffer + 441)},
        {"a time already past plays with the buffer being mixed", Buffers(0, 990) + Sound(500, 43520)},
        {"a time more than a second ahead plays at once", Buffers(0, 990) + Sound(3000, 43520)},
        {"the next beat lies the clock's distance from the last",
         Buffers(0, 990) + Sound(1000, 44100) + Buffers(43776, 1490) + Sound(1500, 66150)},
        // 0.0004 of half a second at 44.1 kHz is 8.82 frames; the clock's
        // rate is known from six seconds of buffers.
        {"a line that jumps is followed by 0.2 ms a beat",
         Buffers(0, 5990) + Sound(6000, 264600) + Buffers(264192, 6490) + OneBuffer(6488, 286464)
             + Sound(6500, 264600 + 22050 + 9)},
        // After three seconds of nothing, half a second of buffers at once,
        // then the clock's pace again from 65792 at 4005 ms.
        {"a server making up for a stall: the line starts after it",
         Buffers(0, 990) + Burst(43776, 86, 4000) + Buffers(65792, 4100, 1.0, 1, 4005 - 65792 / 44.1)
             + Sound(4105, 65792 + 4410)},
    };
    for (const Row& row : rows) {
        INFO(row.name);
        ClockFollower clock(Rate);
        int sound = 0;
        for (const Step& step : row.steps) {
            if (!step.ask) {
                clock.BufferAsked(AtMs(step.ms), step.frame);
                continue;
            }
            ++sound;
            INFO("sound ", sound);
            CHECK(clock.FrameFor(AtMs(step.ms)) == step.frame);
        }
    }
}
