// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "clock_follower.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <utility>

namespace lumarek {

using namespace std::chrono_literals;

void ClockHistory::Add(Point point)
{
    points_[next_] = point;
    next_ = (next_ + 1) % points_.size();
    count_ = std::min(count_ + 1, points_.size());
}

void ClockHistory::Lower(double frames)
{
    for (std::size_t i = 0; i < count_; ++i)
        points_[i].frames -= frames;
}

ClockHistory::Point ClockHistory::Newest() const { return points_[(next_ + points_.size() - 1) % points_.size()]; }

double ClockHistory::SpanSeconds() const
{
    if (count_ == 0)
        return 0;
    const Point newest = Newest();
    const Point& oldest = count_ < points_.size() ? points_[0] : points_[next_];
    return newest.seconds - oldest.seconds;
}

ClockHistory::Line ClockHistory::Fit(double nominalRate, double rateUntilThen, double minSpan) const
{
    double meanT = 0, meanF = 0;
    for (std::size_t i = 0; i < count_; ++i) {
        meanT += points_[i].seconds;
        meanF += points_[i].frames;
    }
    meanT /= double(std::max<std::size_t>(count_, 1));
    meanF /= double(std::max<std::size_t>(count_, 1));
    double covariance = 0, variance = 0;
    for (std::size_t i = 0; i < count_; ++i) {
        covariance += (points_[i].seconds - meanT) * (points_[i].frames - meanF);
        variance += (points_[i].seconds - meanT) * (points_[i].seconds - meanT);
    }
    // The buffers' jitter over a short span would give a slope far off the
    // clock's: a millisecond over a tenth of a second is 1%.
    const double slope = count_ >= 16 && variance > 0 && SpanSeconds() >= minSpan ? covariance / variance
                                                                                  : rateUntilThen;
    // Nominal rate give or take MaxRateError: anything else is a stall, or
    // a server making up for one, not a clock.
    const double rate = std::clamp(slope, (1 - MaxRateError) * nominalRate, (1 + MaxRateError) * nominalRate);
    return {rate, meanF - rate * meanT};
}

double ClockHistory::MostAbove(const Line& line) const
{
    double most = 0;
    for (std::size_t i = 0; i < count_; ++i)
        most = std::max(most, points_[i].frames - (line.framesAtZero + line.framesPerSecond * points_[i].seconds));
    return most;
}

// A line's points until one of them may be left out.
constexpr std::size_t FewPoints = 16;

double ClockHistory::MostAboveBut(const Line& line, std::size_t highestLeftOut) const
{
    if (count_ == 0)
        return 0;
    std::vector<double>& above = scratch_; // as large as the history: no allocation here
    for (std::size_t i = 0; i < count_; ++i)
        above[i] = points_[i].frames - (line.framesAtZero + line.framesPerSecond * points_[i].seconds);
    // Among the first few points of a line there is nothing to leave out.
    const auto at = above.begin() + std::ptrdiff_t(std::min(highestLeftOut, count_ / FewPoints));
    std::nth_element(above.begin(), at, above.begin() + std::ptrdiff_t(count_), std::greater<>());
    return *at;
}

// Within the last CatchUpWindow, more than CatchUpExcess of frames beyond
// the clock's own pace: a server that has stood still makes up for it.
constexpr Nanos CatchUpWindow = 20ms;
constexpr Nanos CatchUpExcess = 30ms;

bool ClockFollower::CatchingUp(Nanos now, std::int64_t frame) const
{
    if (lastAskedCount_ == 0)
        return false;
    // The oldest of the last buffers that lies within the window.
    const Asked* oldest = nullptr;
    for (std::size_t back = 1; back <= lastAskedCount_; ++back) {
        const Asked& asked = lastAsked_[(lastAskedNext_ + lastAsked_.size() - back) % lastAsked_.size()];
        if (now - asked.time > CatchUpWindow)
            break;
        oldest = &asked;
    }
    if (!oldest)
        return false;
    const double excess = double(frame - oldest->frame) - sampleRate_ * Seconds(now - oldest->time);
    return excess > sampleRate_ * Seconds(CatchUpExcess);
}

void ClockFollower::NewStream()
{
    const bool tellsHeard = tellsHeard_;
    const Nanos stallAfter = stallAfter_;
    *this = ClockFollower(sampleRate_, knownRate_);
    tellsHeard_ = awaitingHeard_ = tellsHeard;
    stallAfter_ = stallAfter;
}

void ClockFollower::SetStallAfter(Nanos gap) { stallAfter_ = std::max<Nanos>(gap, 50ms); }

void ClockFollower::StartAfresh(bool streamCameBack)
{
    recent_.Clear();
    longTerm_.Clear();
    // After a stall the last sound's frame no longer says when it was heard,
    // but for a device's own clock: its frames are what was heard, before and
    // after, and the beat eases over to the new line.
    if (!heard_ && streamCameBack)
        placedAny_ = false;
}

void ClockFollower::BufferAsked(Nanos now, std::int64_t frame)
{
    // A stall (a sound server starting a stream, a suspended machine) breaks
    // the line, and so do the buffers a server asks for at once to make up
    // for it afterwards: the line starts afresh once they are through.
    const Nanos Stall = stallAfter_;
    const bool asked = asked_;
    asked_ = true;
    if (!started_) {
        started_ = true;
        epoch_ = now;
    }
    nextFrame_ = frame;
    if (heard_ && asked && now - lastAsk_ > Stall) {
        awaitingHeard_ = true;
        awaitingSince_ = now;
    } else if (awaitingHeard_ && !asked) {
        awaitingSince_ = now;
    }
    lastAsk_ = now;
    if (awaitingHeard_ && now - awaitingSince_ > AwaitHeard) {
        // The device no longer tells: the buffers' times it is.
        awaitingHeard_ = tellsHeard_ = false;
        if (heard_) {
            heard_ = false;
            StartAfresh(true);
            lastBuffer_ = now;
        }
    }
    if (heard_)
        return;
    // Only after the stall itself does the next sound jump to the new line:
    // the catching up moves the line by less, and the beat eases over it.
    const bool stalled = recent_.Count() > 0 && now - lastBuffer_ > Stall;
    if (stalled || CatchingUp(now, frame))
        StartAfresh(stalled);
    lastAsked_[lastAskedNext_] = {now, frame};
    lastAskedNext_ = (lastAskedNext_ + 1) % lastAsked_.size();
    lastAskedCount_ = std::min(lastAskedCount_ + 1, lastAsked_.size());
    lastBuffer_ = now;
    AddPoint(now, frame);
}

void ClockFollower::FrameHeard(Nanos time, std::int64_t frame)
{
    if (!started_) {
        started_ = true;
        epoch_ = time;
    }
    // A clock read before its stream started stands at the stream's first
    // frame whenever it is read, and that frame is heard only after the
    // start (Wine's, read as a new stream's first buffer is written, is
    // heard 4 to 5 ms after that reading, 10 to 15 ms under load): the line
    // along the top would place every sound of the stream that much late.
    // It serves until the clock moves; if it then lies ahead of the moving
    // clock, the line starts from the move, and the next sound lies on it
    // rather than eased from one placed by the reading.
    if (!clockRead_) {
        clockRead_ = true;
        standingTime_ = time;
        standingFrame_ = frame;
    } else if (!clockMoved_ && frame != standingFrame_) {
        clockMoved_ = true;
        constexpr double StoodAhead = 0.001; // seconds; more than a reading's jitter
        const double ahead = double(standingFrame_ - frame) + sampleRate_ * Seconds(time - standingTime_);
        if (heard_ && ahead > StoodAhead * sampleRate_) {
            StartAfresh(false);
            placedAny_ = false;
        }
    }
    if (!heard_) {
        StartAfresh(false); // the buffers' points were the line's guess of this
        heard_ = true;
    }
    tellsHeard_ = true;
    awaitingHeard_ = false;
    // A step, not a stall: the points before it still tell the clock's
    // rate, and are moved down by the step from the last of them.
    if (std::exchange(ranDry_, false) && recent_.Count() > 0) {
        if (!fitted_)
            Fit();
        const ClockHistory::Point last = recent_.Newest();
        const double below = last.frames + line_.framesPerSecond * (Seconds(time - epoch_) - last.seconds)
            - double(frame);
        if (below > 0) {
            recent_.Lower(below);
            longTerm_.Lower(below);
            fitted_ = false;
        }
        placedAny_ = false;
    }
    // The device stood still (it ran dry, or the machine slept): what is
    // heard from then on lies later than the line says. A reading taken late
    // lies below the line too, but only one or two of them at a time, and
    // Wine's clock strays a few milliseconds for a while as it follows the
    // sound server's.
    const Nanos Gap = stallAfter_;
    constexpr double Behind = 0.015; // seconds below the line
    constexpr Nanos BehindFor = 200ms;
    if (recent_.Count() > 0) {
        if (!fitted_)
            Fit();
        const double onLine = line_.framesAtZero + line_.framesPerSecond * Seconds(time - epoch_) + aheadOfLine_;
        if (onLine - double(frame) <= Behind * sampleRate_)
            behindSince_ = time;
        if (time - lastBuffer_ > Gap || time - behindSince_ >= BehindFor)
            StartAfresh(false);
    }
    if (recent_.Count() == 0)
        behindSince_ = time;
    lastBuffer_ = time;
    AddPoint(time, frame);
}

void ClockFollower::AddPoint(Nanos time, std::int64_t frame)
{
    const ClockHistory::Point point{Seconds(time - epoch_), double(frame)};
    recent_.Add(point);
    if (buffersSeen_++ % 64 == 0)
        longTerm_.Add(point);
    fitted_ = false;
}

// Of the buffers asked for, how many may lie above the line.
constexpr std::size_t EarlyAsksLeftOut = 3;

void ClockFollower::Fit()
{
    // Where the output stands against the clock: a straight line through the
    // last few seconds of buffers. The line smooths out the bursts and
    // follows the device's rate, so sounds stay on the ticks' beat.
    const double rateSoFar = knownRate_ > 0 ? knownRate_ : sampleRate_;
    line_ = recent_.Fit(sampleRate_, rateSoFar, 2.0);
    // The line runs along the top: a reading of the device's clock taken late
    // lies below it, and so does a buffer asked for late, while the last
    // buffer of a burst is asked for as the server's queue runs lowest. One
    // buffer asked for early (the server ahead of itself once) would move
    // every sound for the seconds it is remembered: the few earliest are left
    // out.
    aheadOfLine_ = heard_ ? recent_.MostAbove(line_) : recent_.MostAboveBut(line_, EarlyAsksLeftOut);
    // The device's rate from the long run: a server running dry, or making up
    // for a stall, moves the recent line's slope for seconds, but not the
    // clock's rate. Until a long run, the rate known from before a stall.
    constexpr double LongRun = 5.0;
    deviceRate_ =
        longTerm_.Fit(sampleRate_, knownRate_ > 0 ? knownRate_ : line_.framesPerSecond, LongRun).framesPerSecond;
    if (longTerm_.SpanSeconds() >= LongRun)
        knownRate_ = deviceRate_; // kept through stalls and streams
    fitted_ = true;
}

std::int64_t ClockFollower::OnLine(Nanos time) const
{
    return std::llround(line_.framesAtZero + line_.framesPerSecond * Seconds(time - epoch_) + aheadOfLine_);
}

void ClockFollower::Reanchor() { placedAny_ = false; }

void ClockFollower::Resumed()
{
    if (!tellsHeard_)
        return;
    // As for a new stream's first buffer: the wait runs from the next one.
    awaitingHeard_ = true;
    asked_ = false;
    recent_.Clear();
    longTerm_.Clear();
    placedAny_ = false;
}

Nanos ClockFollower::LateBy(Nanos time)
{
    if (!fitted_)
        Fit();
    const double frames = double(nextFrame_ - OnLine(time));
    return std::chrono::duration_cast<Nanos>(std::chrono::duration<double>(frames / line_.framesPerSecond));
}

std::int64_t ClockFollower::FrameFor(Nanos time)
{
    if (!fitted_)
        Fit(); // only a buffer that starts sounds needs the line
    const std::int64_t onLine = OnLine(time);
    std::int64_t frame = onLine;
    // Soon after the last sound, the next lies the clock's distance from it
    // and moves towards the line by a little at a time: a burst of buffers or
    // a sound server running dry moves the line by milliseconds at once,
    // which would be heard as a beat out of step. With the rate held within
    // MaxRateError, easing never falls MaxLag behind the line but where the
    // line itself jumped (a stream that starts again, a gap in the output).
    constexpr Nanos Follow = 3s;
    constexpr double MaxSlew = 0.0004; // of the time between the two: 0.2 ms a beat
    constexpr double MaxLag = 0.020;   // seconds off the line
    const Nanos since = time - lastTime_;
    if (placedAny_ && since >= 0s && since <= Follow) {
        const std::int64_t expected = lastFrame_ + std::llround(deviceRate_ * Seconds(since));
        const std::int64_t slew = std::llround(MaxSlew * sampleRate_ * Seconds(since));
        frame = std::clamp(onLine, expected - slew, expected + slew);
        if (std::abs(onLine - frame) > std::llround(MaxLag * sampleRate_))
            frame = onLine;
    }
    if (frame < nextFrame_)
        frame = onLine; // rather on the line than late
    if (frame < nextFrame_ || frame > nextFrame_ + sampleRate_)
        frame = nextFrame_;
    placedAny_ = true;
    lastTime_ = time;
    lastFrame_ = frame;
    return frame;
}

} // namespace lumarek
