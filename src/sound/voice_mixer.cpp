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

VoiceMixer::VoiceMixer(int sampleRate, int channels, Nanos lead)
    : channels_(channels), lead_(lead), simple_(SimpleBeepWave(sampleRate)), default_(DefaultBeepWave(sampleRate)),
      clock_(sampleRate)
{
    requests_.reserve(64);
    taken_.reserve(64);
    kept_.reserve(64);
}

const std::vector<float>& VoiceMixer::Waveform(Beep kind) const
{
    return kind == Beep::Simple ? simple_ : default_;
}

// Far more beeps than fit in one buffer cannot be told apart; the rest are
// dropped rather than queued without bound when the audio thread stalls.
constexpr std::size_t MaxWaiting = 64;

void VoiceMixer::Schedule(Beep kind, BeepTime at)
{
    const std::lock_guard lock(requestsLock_);
    if (requests_.size() < MaxWaiting)
        requests_.push_back({false, kind, at, 0});
}

void VoiceMixer::SetStartSound(std::shared_ptr<const StartSound> sound)
{
    const std::lock_guard lock(requestsLock_);
    nextStartSound_ = std::move(sound);
}

void VoiceMixer::ScheduleStartSound(BeepTime at)
{
    const std::lock_guard lock(requestsLock_);
    if (!nextStartSound_ || startPlaying_.load())
        return;
    startPlaying_.store(true);
    requests_.push_back({true, Beep::Simple, at, 0});
}

void VoiceMixer::Clear()
{
    const std::lock_guard lock(requestsLock_);
    requests_.clear();
    activeVoices_ = 0;
    startActive_ = false;
    startPlaying_.store(false);
    clock_.NewStream();
    streamStart_ = framesDone_;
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

// A stream that stalled, or came up late, leaves the beeps of several ticks
// waiting, all of them past: laid at once they would sound as one beep two or
// three times as loud. A beep heard no earlier than that of a later tick
// already past marks a beat missed, and goes, as the timer drops a missed beat.
void VoiceMixer::DropOvertakenBeeps(Nanos now)
{
    const auto due = [](const Request& r) { return r.at.beatStart + r.at.offset; };
    const auto overtaken = [&](const Request& beep) {
        return std::any_of(taken_.begin(), taken_.end(), [&](const Request& later) {
            return due(later) > due(beep) && due(later) <= now && later.frame <= beep.frame;
        });
    };
    kept_.clear();
    for (const Request& beep : taken_)
        if (!overtaken(beep))
            kept_.push_back(beep);
    taken_.swap(kept_);
}

void VoiceMixer::StartRequestedVoices(Nanos now)
{
    {
        const std::lock_guard lock(requestsLock_);
        taken_.swap(requests_);
        if (!startActive_)
            startSound_ = nextStartSound_;
    }
    for (Request& request : taken_)
        request.frame = clock_.FrameFor(request.at.beatStart + request.at.offset + lead_);
    for (const Request& request : taken_) {
        if (request.start && startSound_) {
            startActive_ = true;
            startFrame_ = request.frame;
            startPosition_ = 0;
        }
    }
    std::erase_if(taken_, [](const Request& r) { return r.start; });
    DropOvertakenBeeps(now);
    // Beeps that start together share what is left of the budget.
    for (std::size_t i = 0; i < taken_.size();) {
        const std::int64_t frame = taken_[i].frame;
        std::size_t end = i + 1;
        while (end < taken_.size() && taken_[end].frame == frame)
            ++end;
        const float gain = std::min(VoicePeak, FreeBudgetAt(frame, default_.size()) / float(end - i));
        for (; i < end; ++i)
            if (activeVoices_ < voices_.size())
                voices_[activeVoices_++] = Voice{taken_[i].kind, frame, 0, gain};
    }
}

void VoiceMixer::Render(std::int16_t* out, int frames, Nanos now)
{
    clock_.BufferAsked(now, framesDone_);
    StartRequestedVoices(now);
    if (!taken_.empty() || activeVoices_ > 0 || startActive_)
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
        }
    }
    framesDone_ += frames;
    const auto finished = [this](const Voice& v) { return v.position >= Waveform(v.kind).size(); };
    activeVoices_ = std::size_t(std::remove_if(voices_.begin(), voices_.begin() + activeVoices_, finished) - voices_.begin());
}

} // namespace lumarek
