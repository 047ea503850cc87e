// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "voice_mixer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace lumarek {

StartSound::StartSound(std::vector<std::int16_t> interleaved, int channelCount)
    : samples(std::move(interleaved)), channels(std::max(channelCount, 1))
{
    const std::size_t blocks = (Frames() + HeadroomBlock - 1) / HeadroomBlock;
    std::vector<float> loudest(blocks + 3, 0.0f); // loudest[k + 1] is block k's, with empty blocks around
    const std::size_t blockSamples = std::size_t(channels) * HeadroomBlock;
    for (std::size_t at = 0, block = 1; at < samples.size(); at += blockSamples, ++block) {
        int peak = 0;
        for (std::size_t i = at; i < std::min(at + blockSamples, samples.size()); ++i)
            peak = std::max(peak, std::abs(int(samples[i])));
        loudest[block] = float(peak) / 32768.0f;
    }
    headroom.resize(blocks + 1);
    for (std::size_t k = 0; k < headroom.size(); ++k)
        headroom[k] = 32767.0f / 32768.0f - std::max({loudest[k], loudest[k + 1], loudest[k + 2]});
}

float StartSound::RoomAt(std::size_t frame) const
{
    const std::size_t block = frame / HeadroomBlock;
    if (block + 1 >= headroom.size())
        return headroom.back();
    const float along = float(frame % HeadroomBlock) / HeadroomBlock;
    return headroom[block] + (headroom[block + 1] - headroom[block]) * along;
}

// Far more beeps than a few ticks hold cannot be told apart; the rest are
// dropped rather than queued without bound when the audio thread stalls.
constexpr std::size_t MaxWaiting = 64;

VoiceMixer::VoiceMixer(int sampleRate, int channels, Nanos lead)
    : channels_(channels), lead_(lead.count()), simple_(SimpleBeepWave(sampleRate)),
      default_(DefaultBeepWave(sampleRate)), clock_(sampleRate)
{
    requests_.reserve(MaxWaiting);
    waiting_.reserve(MaxWaiting);
    taken_.reserve(MaxWaiting);
    kept_.reserve(MaxWaiting);
}

const std::vector<float>& VoiceMixer::Waveform(Beep kind) const { return kind == Beep::Simple ? simple_ : default_; }

void VoiceMixer::Schedule(Beep kind, BeepTime at)
{
    const std::lock_guard lock(requestsLock_);
    if (requests_.size() < MaxWaiting)
        requests_.push_back({Ask::Beep, kind, at});
}

void VoiceMixer::SetStartSound(std::shared_ptr<const StartSound> sound)
{
    const std::lock_guard lock(requestsLock_);
    nextStartSound_ = std::move(sound);
}

void VoiceMixer::ScheduleStartSound(BeepTime at)
{
    const std::lock_guard lock(requestsLock_);
    if (!nextStartSound_)
        return;
    startPlaying_.store(true);
    requests_.push_back({Ask::StartSound, Beep::Simple, at});
}

void VoiceMixer::ScheduleTick(const TickSounds& sounds, BeepTime at)
{
    Schedule(Beep::Simple, at);
    for (int lamp = 0; lamp < sounds.defaultBeeps; ++lamp)
        Schedule(Beep::Default, at);
    if (sounds.startSound)
        ScheduleStartSound(at);
}

void VoiceMixer::Withdraw(Nanos before, Nanos after)
{
    const std::lock_guard lock(requestsLock_);
    Request withdrawal{Ask::Withdraw, Beep::Simple, {}};
    withdrawal.before = before;
    withdrawal.after = after;
    // What the audio thread has not taken goes now; what it has, when it next mixes.
    std::erase_if(requests_, [&](const Request& r) {
        return r.ask == Ask::Beep || r.ask == Ask::StartSound ? withdrawal.Withdrawn(r.at) : false;
    });
    requests_.push_back(withdrawal);
}

void VoiceMixer::WithdrawAt(Nanos due)
{
    const std::lock_guard lock(requestsLock_);
    const Request withdrawal{Ask::WithdrawAt, Beep::Simple, {due, Nanos(0)}};
    std::erase_if(requests_, [&](const Request& r) {
        return r.ask == Ask::Beep || r.ask == Ask::StartSound ? withdrawal.Withdrawn(r.at) : false;
    });
    requests_.push_back(withdrawal);
}

bool VoiceMixer::Silence()
{
    const std::lock_guard lock(requestsLock_);
    requests_.clear();
    requests_.push_back({Ask::Silence, Beep::Simple, {}});
    const bool begun = startBegun_.load();
    startPlaying_.store(begun);
    return !begun;
}

std::int64_t VoiceMixer::SilencedUpTo() const
{
    const std::lock_guard lock(requestsLock_);
    const bool waiting = std::any_of(requests_.begin(), requests_.end(),
                                     [](const Request& r) { return r.ask == Ask::Silence; });
    return (waiting ? framesDone_ : silencedAt_) - streamStart_;
}

void VoiceMixer::WithdrawVoices(const Request& withdrawal)
{
    // Stop cuts what plays too; the start sound that has begun was the release.
    const bool cut = withdrawal.ask == Ask::Silence;
    const auto withdrawn = [&](const Voice& v) { return (cut || v.position == 0) && withdrawal.Withdrawn(v.at); };
    activeVoices_ = std::size_t(std::remove_if(voices_.begin(), voices_.begin() + activeVoices_, withdrawn)
                                - voices_.begin());
    if (startActive_ && startPosition_ == 0 && withdrawal.Withdrawn(startAt_))
        startActive_ = false;
}

// A sound placed on a frame and not yet begun waits to be placed anew; one
// whose moment has gone meanwhile is then dropped as stale.
void VoiceMixer::ReturnUnstarted()
{
    const auto wait = [&](Beep kind, BeepTime at, Ask ask) {
        if (waiting_.size() < MaxWaiting)
            waiting_.push_back({ask, kind, at});
    };
    std::size_t kept = 0;
    for (std::size_t v = 0; v < activeVoices_; ++v) {
        const Voice& voice = voices_[v];
        if (voice.position == 0)
            wait(voice.kind, voice.at, Ask::Beep);
        else
            voices_[kept++] = voice;
    }
    activeVoices_ = kept;
    if (startActive_ && startPosition_ == 0) {
        startActive_ = false;
        wait(Beep::Simple, startAt_, Ask::StartSound);
    }
}

// Across a stall the output has played part of what had begun, and would
// play the rest after it: a sound in pieces, off its beat.
void VoiceMixer::CutBegun()
{
    activeVoices_ = 0;
    if (startActive_) {
        startActive_ = false;
        startBegun_.store(false);
    }
}

void VoiceMixer::Clear()
{
    const std::lock_guard lock(requestsLock_);
    // What was laid ahead plays on the next stream; what had begun is cut.
    ReturnUnstarted();
    activeVoices_ = 0;
    startActive_ = false;
    startPlaying_.store(StartWaiting());
    startBegun_.store(false);
    sounding_.store(false);
    clock_.NewStream();
    resumed_.store(false);
    stallAfter_.store(Stale.count()); // until the next stream's output says
    streamStart_ = framesDone_;
    rendered_ = false;
    stallCut_.reset();
}

float VoiceMixer::FreeBudgetAt(std::int64_t frame, std::size_t length) const
{
    float used = 0;
    for (std::size_t v = 0; v < activeVoices_; ++v) {
        const Voice& voice = voices_[v];
        const auto size = std::int64_t(Waveform(voice.kind).size());
        if (voice.startFrame < frame + std::int64_t(length) && frame < voice.startFrame + size)
            used += voice.gain;
    }
    return std::max(0.0f, Budget - used);
}

void VoiceMixer::TakeRequests()
{
    for (Request& request : requests_) {
        if (request.ask == Ask::Withdraw || request.ask == Ask::WithdrawAt || request.ask == Ask::Silence) {
            // Of what earlier buffers took; what was asked since came after it.
            std::erase_if(waiting_, [&](const Request& r) { return request.Withdrawn(r.at); });
            WithdrawVoices(request);
            if (request.ask == Ask::Silence)
                silencedAt_ = framesDone_;
        } else if (waiting_.size() < MaxWaiting) {
            waiting_.push_back(request);
        }
    }
    requests_.clear();
    if (!startActive_)
        startSound_ = nextStartSound_;
}

void VoiceMixer::StartRequestedVoices(Nanos now, int frames)
{
    // Held throughout, so that a Silence comes either before this buffer is
    // worked out or after what it starts is settled.
    const std::lock_guard lock(requestsLock_);
    // A gap between two buffers: the audio thread, or the whole program,
    // stood still, and the line from times to frames starts afresh.
    if (rendered_ && now - lastRender_ > Nanos(stallAfter_.load())) {
        CutBegun();
        ReturnUnstarted();
        stallCut_ = framesDone_ - streamStart_;
    }
    rendered_ = true;
    lastRender_ = now;
    mixedAhead_.store(clock_.LateBy(now).count());
    TakeRequests();
    // A sound is placed on its frame shortly before it is heard, by the line
    // the clock stands on then: one laid ahead through a stall of the
    // output, or a jump of the line, still lands on its time. Whenever it
    // was asked for or taken, one whose frame would be heard late is not.
    taken_.clear();
    kept_.clear();
    const Nanos lead(lead_.load());
    for (Request& request : waiting_) {
        if (request.at == AtOnce) {
            request.frame = clock_.NextFrame();
            taken_.push_back(request);
            continue;
        }
        if (!clock_.HasLine()) {
            kept_.push_back(request); // judged once the output tells where it stands
            continue;
        }
        const Nanos heard = request.at.Due() + lead;
        if (clock_.LateBy(heard) > LateAtMost) {
            if (request.ask == Ask::StartSound && startSound_)
                startMissed_.store(true);
            continue;
        }
        // A sound is placed as its frame comes near to being mixed, however
        // long the output then takes to play it. A frame beyond FarAhead is on
        // no beat of ours: it plays at once. On a line not yet
        // settled, a sound waits for more of it as long as its frame is not
        // too near.
        const Nanos ahead = -clock_.LateBy(heard);
        const bool placed = ahead <= (clock_.Settled() ? PlaceAhead : ClockFollower::SettleSpan) || ahead > FarAhead;
        if (placed)
            request.frame = clock_.FrameFor(heard);
        (placed ? taken_ : kept_).push_back(request);
    }
    waiting_.swap(kept_);
    for (const Request& request : taken_) {
        // One already sounding plays on.
        if (request.ask == Ask::StartSound && startSound_ && !(startActive_ && startPosition_ > 0)) {
            startActive_ = true;
            startAt_ = request.at;
            startFrame_ = request.frame;
            startPosition_ = 0;
        }
    }
    std::erase_if(taken_, [](const Request& r) { return r.ask == Ask::StartSound; });
    if (startActive_ && startFrame_ < framesDone_ + frames)
        startBegun_.store(true); // in this buffer, out of reach from now on
    // Beeps that start together share what is left of the budget.
    for (std::size_t i = 0; i < taken_.size();) {
        const std::int64_t frame = taken_[i].frame;
        std::size_t end = i + 1;
        while (end < taken_.size() && taken_[end].frame == frame)
            ++end;
        const float gain = std::min(VoicePeak, FreeBudgetAt(frame, default_.size()) / float(end - i));
        for (; i < end; ++i)
            if (activeVoices_ < voices_.size())
                voices_[activeVoices_++] = Voice{taken_[i].kind, frame, 0, gain, taken_[i].at};
    }
    startPlaying_.store(startActive_ || StartWaiting());
}

bool VoiceMixer::StartWaiting() const
{
    const auto start = [](const Request& r) { return r.ask == Ask::StartSound; };
    return std::any_of(waiting_.begin(), waiting_.end(), start)
        || std::any_of(requests_.begin(), requests_.end(), start);
}

bool VoiceMixer::Sounding() const
{
    const std::lock_guard lock(requestsLock_);
    return sounding_.load() || std::any_of(requests_.begin(), requests_.end(), [](const Request& r) {
               return r.ask == Ask::Beep || r.ask == Ask::StartSound;
           });
}

void VoiceMixer::Render(std::int16_t* out, int frames, Nanos now)
{
    clock_.SetStallAfter(Nanos(stallAfter_.load()));
    TakeResumed();
    clock_.BufferAsked(now, framesDone_);
    if (reanchor_.exchange(false))
        clock_.Reanchor();
    StartRequestedVoices(now, frames);
    const bool sounding = !taken_.empty() || !waiting_.empty() || activeVoices_ > 0 || startActive_;
    sounding_.store(sounding);
    if (sounding)
        lastSound_.store(now.count());
    taken_.clear();
    MixObserver* const watcher = observer.load(std::memory_order_acquire);
    if (watcher)
        watcher->BufferMixed(now);
    const std::size_t channels = std::size_t(channels_);
    for (int f = 0; f < frames; ++f) {
        const std::int64_t frame = framesDone_ + f;
        float beeps = 0, beepGains = 0;
        for (std::size_t v = 0; v < activeVoices_; ++v) {
            Voice& voice = voices_[v];
            const std::vector<float>& wave = Waveform(voice.kind);
            if (frame < voice.startFrame || voice.position >= wave.size())
                continue;
            if (voice.position == 0 && watcher)
                watcher->BeepStarted(voice.kind, now, f);
            beeps += voice.gain * wave[voice.position++];
            beepGains += voice.gain;
        }
        const std::int16_t* start = nullptr;
        if (startActive_ && frame >= startFrame_) {
            if (startPosition_ == 0 && watcher)
                watcher->StartSoundStarted(now, f);
            // The beeps give way under the start sound, which keeps its level.
            const float room = startSound_->RoomAt(startPosition_);
            if (beepGains > room)
                beeps *= room / beepGains;
            start = startSound_->samples.data() + startPosition_ * std::size_t(startSound_->channels);
        }
        for (std::size_t c = 0; c < channels; ++c) {
            float sum = beeps * 32768.0f;
            if (start)
                sum += float(start[std::min(c, std::size_t(startSound_->channels) - 1)]);
            *out++ = std::int16_t(std::clamp(std::lround(sum), -32768L, 32767L));
        }
        if (start && ++startPosition_ >= startSound_->Frames()) {
            startActive_ = false;
            startPlaying_.store(false);
            startBegun_.store(false);
        }
    }
    framesDone_ += frames;
    const auto finished = [this](const Voice& v) { return v.position >= Waveform(v.kind).size(); };
    activeVoices_ = std::size_t(std::remove_if(voices_.begin(), voices_.begin() + activeVoices_, finished)
                                - voices_.begin());
}

} // namespace lumarek
