// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "core/beat_clock.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumarek {

// Recent (clock, frames mixed) points and the straight line through them.
class ClockHistory {
public:
    struct Point {
        double seconds;
        double frames;
    };
    struct Line {
        double framesPerSecond;
        double framesAtZero;
    };
    explicit ClockHistory(std::size_t capacity) : points_(capacity), scratch_(capacity) {}
    void Add(Point point);
    void Clear() { next_ = count_ = 0; }
    void Lower(double frames); // every point
    std::size_t Count() const { return count_; }
    double SpanSeconds() const; // from the first point to the last
    Point Newest() const;       // of a history with points
    // Least squares once the points span `minSpan` seconds, with
    // `rateUntilThen` frames a second before; never more than MaxRateError
    // off the nominal rate.
    static constexpr double MaxRateError = 0.002; // sound cards keep within a few hundred ppm
    Line Fit(double nominalRate, double rateUntilThen, double minSpan) const;
    // The most any point lies above the line.
    double MostAbove(const Line& line) const;
    // The same with the `highestLeftOut` points that lie highest left out.
    double MostAboveBut(const Line& line, std::size_t highestLeftOut) const;

private:
    std::vector<Point> points_;
    mutable std::vector<double> scratch_;
    std::size_t next_ = 0;
    std::size_t count_ = 0;
};

// Follows the sound card's clock, which runs at its own rate and asks for
// buffers in bursts, and turns a time on the steady clock into the output
// frame that is heard then. Audio thread only.
class ClockFollower {
public:
    explicit ClockFollower(int sampleRate, double knownRate = 0) : sampleRate_(sampleRate), knownRate_(knownRate) {}
    // A new stream: its line starts afresh, at the rate the device was last
    // known to run at.
    void NewStream();

    // The buffer that begins with `frame` is asked for at `now`.
    void BufferAsked(Nanos now, std::int64_t frame);
    // The device's own clock: `frame` is heard at `time`. A device that can
    // tell this is followed by it for the rest of the stream, and the times
    // buffers are asked for then no longer move the line: a driver that
    // drains its buffer in bursts asks at times that say little.
    void FrameHeard(Nanos time, std::int64_t frame);
    // The device says its output ran dry (a sound server's stream that got
    // no data in time): it stood still for a while, and its frames are heard
    // that much later from then on, a step that easing would take seconds
    // to follow. The line steps down to the next frame heard, and the next
    // sound lies on it.
    void RanDry() { ranDry_ = true; }
    // The frame at which a sound meant for `time` starts, in or after the
    // buffer last asked for. A time already past, or more than a second
    // ahead, gets that buffer's first frame: it plays at once.
    std::int64_t FrameFor(Nanos time);
    // How long after `time` the first frame still to be mixed is heard, by
    // the line: above zero, a sound meant for `time` would be that late.
    Nanos LateBy(Nanos time);
    std::int64_t NextFrame() const { return nextFrame_; }
    // The first buffers of a stream, or after a stall, are asked for before
    // the server's queue has filled, later than the pace that follows: a
    // line through them alone places sounds early by up to that queue. The
    // line is settled once its buffers span SettleSpan, or at once for a
    // device's own clock.
    static constexpr Nanos SettleSpan = std::chrono::milliseconds(15);
    bool Settled() const { return heard_ || recent_.SpanSeconds() >= Seconds(SettleSpan); }
    // False while a device that tells frames heard has not yet told any of
    // a new stream, or of the output since it stood still: the buffers'
    // times, or its last line, say nothing of when a frame is heard then.
    // Given up after AwaitHeard of buffers, for a device that stopped
    // telling.
    static constexpr Nanos AwaitHeard = std::chrono::milliseconds(200);
    bool HasLine() const { return !awaitingHeard_; }
    // A new countdown: its first sound lies on the line, not eased from the
    // last countdown's.
    void Reanchor();
    // The device's clock stood still for a while (a stream at rest plays
    // again), however short the gap in what it told: what it told before
    // lies ahead of what it tells from now on, and the line waits for the
    // next frame heard.
    void Resumed();
    // A gap between two buffers, or two readings of the device's clock,
    // longer than this is a stall; never less than 50 ms, more for a device
    // whose buffers come further apart.
    void SetStallAfter(Nanos gap);

private:
    void Fit();
    bool CatchingUp(Nanos now, std::int64_t frame) const;
    void StartAfresh(bool streamCameBack);
    void AddPoint(Nanos time, std::int64_t frame);
    std::int64_t OnLine(Nanos time) const;

    int sampleRate_;
    Nanos stallAfter_ = std::chrono::milliseconds(50);
    bool started_ = false;
    Nanos epoch_{}; // the clock's time at the first buffer
    Nanos lastBuffer_{};
    bool asked_ = false;
    Nanos lastAsk_{};
    bool tellsHeard_ = false; // the device told frames heard, kept through streams
    bool awaitingHeard_ = false;
    Nanos awaitingSince_{};
    std::int64_t nextFrame_ = 0; // the first frame of the buffer being mixed
    ClockHistory recent_{1024};  // every buffer of the last three seconds
    ClockHistory longTerm_{256}; // every 64th buffer of the last 47 seconds
    struct Asked {
        Nanos time;
        std::int64_t frame;
    };
    std::array<Asked, 64> lastAsked_{}; // the last buffers, newest at lastAskedNext_ - 1
    std::size_t lastAskedNext_ = 0;
    std::size_t lastAskedCount_ = 0;
    std::int64_t buffersSeen_ = 0;
    bool fitted_ = false;
    bool heard_ = false;      // the line is the device's own clock's
    bool ranDry_ = false;     // since the last frame heard
    bool clockRead_ = false;  // the stream's first reading of the device's clock: until it moves,
    bool clockMoved_ = false; // it may have been read before the stream started
    Nanos standingTime_{};
    std::int64_t standingFrame_ = 0;
    Nanos behindSince_{};       // heard points have lain well below the line since
    ClockHistory::Line line_{}; // where the output stands now
    double deviceRate_ = 0;     // frames per second of the clock, long term
    double knownRate_;          // the same from before the last stall or stream; 0 until a long run
    double aheadOfLine_ = 0;
    bool placedAny_ = false; // the last sound laid: when it is heard, and where
    Nanos lastTime_{};
    std::int64_t lastFrame_ = 0;
};

} // namespace lumarek
