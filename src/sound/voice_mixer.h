// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "beep_waves.h"
#include "clock_follower.h"
#include "mix_observer.h"

#include "core/beat_schedule.h"
#include "core/countdown_sound.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace lumarek {

// A sound's place in time: `offset` after the start of a beat. Each sound is
// laid at the sample that plays at that time, so the beat is heard as steady
// as it is counted, whatever the timer's and the audio buffers' jitter.
struct BeepTime {
    Nanos beatStart{};
    Nanos offset{};
    Nanos Due() const { return beatStart + offset; }
    bool operator==(const BeepTime&) const = default;
};

// A sound on no beat: heard as soon as the output can, never judged late.
// For tests and the benchmark.
inline constexpr BeepTime AtOnce{Nanos::min(), Nanos(0)};

// The beat the schedule's next tick comes on.
inline BeepTime NextTickTime(const BeatSchedule& beat) { return {beat.BeatStart(), beat.Due() - beat.BeatStart()}; }

// The start sound in the output's format, and how much room it leaves the
// beeps: headroom[k] is full scale less its loudest sample over the blocks k-1..k+1
// of HeadroomBlock frames, so a gain drawn straight from one block's value to
// the next never exceeds the room left in the block between.
struct StartSound {
    static constexpr int HeadroomBlock = 64;
    StartSound(std::vector<std::int16_t> interleaved, int channels);
    std::vector<std::int16_t> samples;
    int channels;
    std::vector<float> headroom;
    std::size_t Frames() const { return samples.size() / std::size_t(channels); }
    float RoomAt(std::size_t frame) const;
};

// Our two beeps and the start sound, mixed on the audio thread. The start
// sound plays at the file's own level. All beeps together never exceed
// Budget, and where the start sound plays they are lowered under it as far as
// it leaves no room, so that any number of sounds on one tick never clip.
class VoiceMixer {
public:
    static constexpr float Budget = 0.5f;
    static constexpr float VoicePeak = 0.25f; // two beeps at once still fit at full level

    // lead: how long after its time a sound's frame is heard by the clock;
    // less than zero for an output that delays its sound by more than the
    // clock knows, so that it is given that much earlier.
    VoiceMixer(int sampleRate, int channels, Nanos lead);

    // Any thread.
    void Schedule(Beep kind, BeepTime at);
    void SetStartSound(std::shared_ptr<const StartSound> sound);
    // One that is still playing plays on; one that waits for its time
    // gives way to this one.
    void ScheduleStartSound(BeepTime at);
    // A tick's sounds, all at `at`.
    void ScheduleTick(const TickSounds& sounds, BeepTime at);
    // Sounds meant for before `before` or after `after` that have not begun
    // to be mixed are not heard.
    void Withdraw(Nanos before, Nanos after);
    // The sounds meant for `due` alone, the same way.
    void WithdrawAt(Nanos due);
    // Stop and Pauza: nothing more is heard but what the output already
    // holds, save a start sound that has begun: its release was given, and
    // this is false.
    bool Silence();
    // Audio thread, or with its buffers held off: where in this stream the
    // frames mixed before the last Silence end. The output may play
    // silence in their place where it has not played them yet.
    std::int64_t SilencedUpTo() const;
    // A sound whose first frame would be heard more than this after its time
    // (the output, the server or the whole program was held up, or a stream
    // came back late) is not heard at all: it would be off its beat.
    static constexpr Nanos LateAtMost = std::chrono::milliseconds(3);
    // A gap of this long between two buffers is a stall: what had begun is
    // cut there, so that no sound is heard in pieces around it.
    static constexpr Nanos Stale = std::chrono::milliseconds(50);
    // Audio thread, once for each stall: where in this stream the frames
    // mixed before it end. What the output still holds of them is the rest
    // of a sound cut there (pipewire-pulse keeps the last few milliseconds
    // of a queue that ran dry, and plays them when the stream goes on), and
    // may be played as silence.
    std::optional<std::int64_t> TakeStallCut() { return std::exchange(stallCut_, std::nullopt); }
    // Any thread: an output that keeps `queued` of sound asked for ahead (a
    // tunnel to another server keeps a quarter of a second, and asks for a
    // quarter of that at a time) has stalled only after a gap of half that:
    // until then its queue plays on.
    void SetOutputQueue(Nanos queued) { stallAfter_.store(std::max(Stale, queued / 2).count()); }
    // How long before its frame is mixed a sound laid ahead is placed on it.
    static constexpr Nanos PlaceAhead = std::chrono::milliseconds(100);
    // A sound whose frame lies further ahead than this is on no beat of
    // ours: it plays at once.
    static constexpr Nanos FarAhead = std::chrono::seconds(2);
    // Any thread: how far ahead of what is heard the last buffer was mixed,
    // for an output that tells when frames are heard; about zero for one
    // that does not.
    Nanos MixedAhead() const { return Nanos(mixedAhead_.load()); }
    bool StartSoundPlaying() const { return startPlaying_.load(); }
    // Any thread, once for each: a start sound was dropped as late.
    bool TakeStartSoundMissed() { return startMissed_.exchange(false); }
    // When a buffer last held or was waiting for a sound.
    Nanos LastSound() const { return Nanos(lastSound_.load()); }
    // Any thread: a sound is asked for, waits for its time, or plays.
    bool Sounding() const;

    // Audio thread: overwrites frames * channels samples; `now` is when this
    // buffer was asked for.
    void Render(std::int16_t* out, int frames, Nanos now);
    // Audio thread, for a device that tells where it plays: frame `frame` of
    // this stream (counted from the first after the last Clear) is heard at
    // `time`.
    void FrameHeard(Nanos time, std::int64_t frame)
    {
        TakeResumed();
        clock_.FrameHeard(time, streamStart_ + frame);
    }
    // Any thread, before the output plays again after it stood still (a
    // stream at rest woken): the frames it told as heard before say nothing
    // of when the next are heard.
    void Resumed() { resumed_.store(true); }
    // Audio thread, for the same device: its output ran dry and stood
    // still, so that what it plays from now on is heard later than before.
    void OutputRanDry() { clock_.RanDry(); }
    // Any thread: a new countdown, whose first sound lies on the clock's
    // line rather than eased from the last countdown's.
    void Reanchor() { reanchor_.store(true); }
    // Any thread: the lead for the sounds placed from now on.
    void SetLead(Nanos lead) { lead_.store(lead.count()); }
    // While no buffer is being mixed: what plays is dropped, what was laid
    // ahead and has not begun waits for the next stream, and the next buffer
    // is a new stream's first.
    void Clear();

    std::atomic<MixObserver*> observer{nullptr};

    const std::vector<float>& Waveform(Beep kind) const;
    int Channels() const { return channels_; }

private:
    enum class Ask { Beep, StartSound, Withdraw, WithdrawAt, Silence };
    struct Request {
        Ask ask;
        Beep kind;
        BeepTime at;
        std::int64_t frame = 0;  // where it starts, worked out once on the audio thread
        Nanos before{}, after{}; // of a withdrawal
        bool Withdrawn(const BeepTime& sound) const
        {
            if (ask == Ask::Silence)
                return true;
            if (sound == AtOnce)
                return false;
            return ask == Ask::WithdrawAt ? sound.Due() == at.Due() : sound.Due() < before || sound.Due() > after;
        }
    };
    struct Voice {
        Beep kind;
        std::int64_t startFrame;
        std::size_t position;
        float gain;
        BeepTime at;
    };
    void TakeRequests();
    // A rest is no stall: nothing sounded through it, and nothing of it
    // is left in the output to take back.
    void TakeResumed()
    {
        if (resumed_.exchange(false)) {
            clock_.Resumed();
            rendered_ = false;
        }
    }
    void StartRequestedVoices(Nanos now, int frames);
    void WithdrawVoices(const Request& withdrawal);
    void ReturnUnstarted();
    void CutBegun();
    bool StartWaiting() const; // with requestsLock_ held
    float FreeBudgetAt(std::int64_t frame, std::size_t length) const;

    int channels_;
    std::atomic<Nanos::rep> lead_;
    std::vector<float> simple_;
    std::vector<float> default_;

    mutable std::mutex requestsLock_;
    std::vector<Request> requests_;
    std::shared_ptr<const StartSound> nextStartSound_;
    std::vector<Request> waiting_; // audio thread only from here on: laid ahead, not yet placed
    std::vector<Request> taken_;
    std::vector<Request> kept_; // what stays waiting, without allocating

    ClockFollower clock_;
    std::int64_t framesDone_ = 0;
    std::int64_t streamStart_ = 0; // framesDone_ at the stream's first buffer
    std::int64_t silencedAt_ = 0;  // framesDone_ when the last Silence was taken
    std::array<Voice, 32> voices_{};
    std::size_t activeVoices_ = 0;
    std::shared_ptr<const StartSound> startSound_;
    bool startActive_ = false;
    BeepTime startAt_{};
    std::int64_t startFrame_ = 0;
    std::size_t startPosition_ = 0;
    std::atomic<bool> startPlaying_{false};
    std::atomic<bool> startBegun_{false};
    std::atomic<bool> startMissed_{false};
    std::atomic<Nanos::rep> mixedAhead_{0};
    std::atomic<Nanos::rep> lastSound_{0};
    std::atomic<bool> sounding_{false}; // as the last buffer left it
    std::atomic<bool> reanchor_{false};
    std::atomic<bool> resumed_{false};
    std::atomic<Nanos::rep> stallAfter_{Stale.count()};
    bool rendered_ = false; // of this stream
    std::optional<std::int64_t> stallCut_;
    Nanos lastRender_{};
};

} // namespace lumarek
