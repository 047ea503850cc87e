// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "beep_waves.h"
#include "clock_follower.h"
#include "mix_observer.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace lumarek {

// A beep's place in time: `offset` after the start of a beat. Each beep is
// laid at the sample that plays at that time, so the beat is heard as steady
// as it is counted, whatever the timer's and the audio buffers' jitter.
struct BeepTime {
    Nanos beatStart{};
    Nanos offset{};
};

// Our own two beeps, mixed on the audio thread. All beeps together never
// exceed Budget, which leaves the other half of full scale to the start sound,
// so that any number of sounds on one tick add up without clipping.
class VoiceMixer {
public:
    static constexpr float Budget = 0.5f;
    static constexpr float VoicePeak = 0.25f; // two beeps at once still fit at full level

    // lead: how long after its time a beep is heard; it covers a late tick
    // and the wait for the next buffer.
    VoiceMixer(int sampleRate, int channels, Nanos lead);

    // Any thread.
    void Schedule(Beep kind, BeepTime at);

    // Audio thread: overwrites frames * channels samples; `now` is when this
    // buffer was asked for.
    void Render(std::int16_t* out, int frames, Nanos now);

    std::atomic<MixObserver*> observer{nullptr};

    const std::vector<float>& Waveform(Beep kind) const;
    int Channels() const { return channels_; }

private:
    struct Request {
        Beep kind;
        BeepTime at;
        std::int64_t frame; // where it starts, worked out once on the audio thread
    };
    struct Voice {
        Beep kind;
        std::int64_t startFrame;
        std::size_t position;
        float gain;
    };
    void StartRequestedVoices();
    float FreeBudgetAt(std::int64_t frame, std::size_t length) const;

    int channels_;
    Nanos lead_;
    std::vector<float> simple_;
    std::vector<float> default_;

    std::mutex requestsLock_;
    std::vector<Request> requests_;
    std::vector<Request> taken_; // audio thread only from here on

    ClockFollower clock_;
    std::int64_t framesDone_ = 0;
    std::array<Voice, 32> voices_{};
    std::size_t activeVoices_ = 0;
};

} // namespace lumarek
