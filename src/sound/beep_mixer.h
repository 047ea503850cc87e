// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "core/beat_clock.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <atomic>
#include <mutex>
#include <vector>

namespace lumarek {

enum class Beep { Simple, Default };

// A beep's place in time: `offset` after the start of a beat. Each beep is
// laid at the sample that plays at that time, so the beat is heard as steady
// as it is counted, whatever the timer's and the audio buffers' jitter.
struct BeepTime {
    Nanos beatStart = 0;
    Nanos offset = 0;
};

// Told, on the audio thread, when a sound's first sample is mixed: `frame`
// samples into the buffer that was asked for at `callbackTime`. For measuring.
class MixObserver {
public:
    virtual ~MixObserver() = default;
    virtual void BeepStarted(Beep kind, Nanos callbackTime, int frame) = 0;
    virtual void StartSoundStarted(Nanos callbackTime) = 0;
    virtual void BufferMixed(Nanos /*callbackTime*/) {}
};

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
    explicit ClockHistory(std::size_t capacity) : points_(capacity) {}
    void Add(Point point);
    void Clear() { next_ = count_ = 0; }
    std::size_t Count() const { return count_; }
    // Least squares, with `nominalRate` frames a second until enough points.
    Line Fit(double nominalRate) const;
    // The most any point lies above the line.
    double MostAbove(const Line& line) const;

private:
    std::vector<Point> points_;
    std::size_t next_ = 0;
    std::size_t count_ = 0;
};

// Our own two beeps, mixed on the audio thread. All beeps together never
// exceed Budget, which leaves the other half of full scale to the start sound,
// so that any number of sounds on one tick add up without clipping.
class BeepMixer {
public:
    static constexpr float Budget = 0.5f;
    static constexpr float VoicePeak = 0.25f; // two beeps at once still fit at full level

    // lead: how long after its time a beep is heard; it covers a late tick
    // and the wait for the next buffer.
    BeepMixer(int sampleRate, int channels, Nanos lead);

    // Any thread. Without a time, the beep starts with the next buffer.
    void Trigger(Beep kind);
    void Schedule(Beep kind, BeepTime at);

    // Audio thread: overwrites frames * channels samples; `now` is when this
    // buffer was asked for.
    void Render(std::int16_t* out, int frames, Nanos now);

    std::atomic<MixObserver*> observer{nullptr};

    const std::vector<float>& Waveform(Beep kind) const;
    int SampleRate() const { return sampleRate_; }
    int Channels() const { return channels_; }

private:
    struct Request {
        Beep kind;
        bool scheduled;
        BeepTime at;
        std::int64_t frame; // where it starts, worked out once on the audio thread
    };
    struct Voice {
        Beep kind;
        std::int64_t startFrame;
        std::size_t position;
        float gain;
    };
    void FollowClock(Nanos now);
    void FitClock();
    void StartRequestedVoices();
    std::int64_t FrameOf(const Request& request);
    std::int64_t FrameAt(Nanos time, double margin) const;
    float FreeBudgetAt(std::int64_t frame, std::size_t length) const;

    int sampleRate_;
    int channels_;
    Nanos lead_;
    std::vector<float> simple_;
    std::vector<float> default_;

    std::mutex requestsLock_;
    std::vector<Request> requests_;
    std::vector<Request> taken_; // audio thread only from here on

    std::int64_t framesDone_ = 0;
    Nanos epoch_ = 0; // the clock's time at frame 0
    Nanos lastCallback_ = 0;
    ClockHistory recent_{1024};   // every buffer of the last three seconds
    ClockHistory longTerm_{256};  // every 64th buffer of the last 47 seconds
    std::int64_t buffersSeen_ = 0;
    ClockHistory::Line line_{};   // where the output stands now
    double deviceRate_ = 0;       // frames per second of the clock, long term
    double aheadOfLine_ = 0;
    bool placedAny_ = false; // the last beep laid: when it is heard, and where
    Nanos lastTime_ = 0;
    std::int64_t lastFrame_ = 0;
    std::array<Voice, 32> voices_{};
    std::size_t activeVoices_ = 0;
};

// Unit-peak waveforms of the two beeps at the given rate.
std::vector<float> SimpleBeepWave(int sampleRate);
std::vector<float> DefaultBeepWave(int sampleRate);

} // namespace lumarek
