// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "voice_mixer.h"

#include <algorithm>
#include <cmath>

namespace lumarek {

VoiceMixer::VoiceMixer(int sampleRate, int channels, Nanos lead)
    : channels_(channels), lead_(lead), simple_(SimpleBeepWave(sampleRate)), default_(DefaultBeepWave(sampleRate)),
      clock_(sampleRate)
{
    requests_.reserve(64);
    taken_.reserve(64);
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
        requests_.push_back({kind, at, 0});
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

void VoiceMixer::StartRequestedVoices()
{
    {
        const std::lock_guard lock(requestsLock_);
        taken_.swap(requests_);
    }
    for (Request& request : taken_)
        request.frame = clock_.FrameFor(request.at.beatStart + request.at.offset + lead_);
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
    taken_.clear();
}

void VoiceMixer::Render(std::int16_t* out, int frames, Nanos now)
{
    clock_.BufferAsked(now, framesDone_);
    StartRequestedVoices();
    MixObserver* const watcher = observer.load(std::memory_order_acquire);
    if (watcher)
        watcher->BufferMixed(now);
    for (int f = 0; f < frames; ++f) {
        const std::int64_t frame = framesDone_ + f;
        float sum = 0;
        for (std::size_t v = 0; v < activeVoices_; ++v) {
            Voice& voice = voices_[v];
            const std::vector<float>& wave = Waveform(voice.kind);
            if (frame < voice.startFrame || voice.position >= wave.size())
                continue;
            if (voice.position == 0 && watcher)
                watcher->BeepStarted(voice.kind, now, f);
            sum += voice.gain * wave[voice.position++];
        }
        const auto sample = std::int16_t(std::lround(sum * 32767.0f));
        for (int c = 0; c < channels_; ++c)
            *out++ = sample;
    }
    framesDone_ += frames;
    const auto finished = [this](const Voice& v) { return v.position >= Waveform(v.kind).size(); };
    activeVoices_ = std::size_t(std::remove_if(voices_.begin(), voices_.begin() + activeVoices_, finished) - voices_.begin());
}

} // namespace lumarek
