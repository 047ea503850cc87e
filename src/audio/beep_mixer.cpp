#include "beep_mixer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lumarek {

namespace {

void NormalisePeak(std::vector<float>& wave)
{
    float peak = 0;
    for (float v : wave)
        peak = std::max(peak, std::abs(v));
    if (peak > 0)
        for (float& v : wave)
            v /= peak;
}

// Raised-cosine edges keep the onset and the end free of clicks.
float Edge(double t, double length, double attack, double release)
{
    const auto ramp = [](double x) { return 0.5 - 0.5 * std::cos(std::numbers::pi * std::clamp(x, 0.0, 1.0)); };
    return float(ramp(t / attack) * ramp((length - t) / release));
}

} // namespace

// A short, dry tick at 880 Hz: the beat.
std::vector<float> SimpleBeepWave(int sampleRate)
{
    const double length = 0.070;
    std::vector<float> wave(std::size_t(length * sampleRate));
    for (std::size_t i = 0; i < wave.size(); ++i) {
        const double t = double(i) / sampleRate;
        const double w = 2 * std::numbers::pi * 880.0 * t;
        wave[i] = float(std::sin(w) + 0.2 * std::sin(3 * w)) * Edge(t, length, 0.003, 0.015);
    }
    NormalisePeak(wave);
    return wave;
}

// A higher, ringing chime that decays: a lamp has lit.
std::vector<float> DefaultBeepWave(int sampleRate)
{
    const double length = 0.220;
    std::vector<float> wave(std::size_t(length * sampleRate));
    for (std::size_t i = 0; i < wave.size(); ++i) {
        const double t = double(i) / sampleRate;
        const double w = 2 * std::numbers::pi * 1318.5 * t;
        const double chime = std::sin(w) + 0.5 * std::sin(1.5 * w) + 0.15 * std::sin(3 * w);
        wave[i] = float(chime * std::exp(-t / 0.070)) * Edge(t, length, 0.002, 0.020);
    }
    NormalisePeak(wave);
    return wave;
}

BeepMixer::BeepMixer(int sampleRate, int channels, Nanos lead)
    : sampleRate_(sampleRate), channels_(channels), lead_(lead), simple_(SimpleBeepWave(sampleRate)),
      default_(DefaultBeepWave(sampleRate))
{
    requests_.reserve(64);
    taken_.reserve(64);
}

const std::vector<float>& BeepMixer::Waveform(Beep kind) const
{
    return kind == Beep::Simple ? simple_ : default_;
}

void BeepMixer::Trigger(Beep kind)
{
    const std::lock_guard lock(requestsLock_);
    requests_.push_back({kind, false, {}});
}

void BeepMixer::Schedule(Beep kind, BeepTime at)
{
    const std::lock_guard lock(requestsLock_);
    requests_.push_back({kind, true, at});
}

std::int64_t BeepMixer::FrameOf(const Request& request, Nanos now)
{
    if (!request.scheduled)
        return framesDone_;
    const auto framesIn = [this](Nanos t) { return t * sampleRate_ / 1'000'000'000; };
    if (request.at.beatStart != anchorBeat_) {
        // The first beep of a beat fixes where the beat lies in the output;
        // the ones after it follow at whole multiples of the interval.
        anchorBeat_ = request.at.beatStart;
        anchorFrame_ = framesIn(request.at.beatStart + lead_) + aheadOfClock_;
    }
    const std::int64_t frame = anchorFrame_ + framesIn(request.at.offset);
    // A beep from outside any beat plays at once rather than at a far-off place.
    return frame < framesDone_ || frame > framesDone_ + sampleRate_ ? framesDone_ : frame;
}

float BeepMixer::FreeBudgetAt(std::int64_t frame, std::size_t length) const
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

void BeepMixer::StartRequestedVoices(Nanos now)
{
    {
        const std::lock_guard lock(requestsLock_);
        taken_.swap(requests_);
    }
    // Beeps that start together share what is left of the budget.
    for (std::size_t i = 0; i < taken_.size();) {
        const std::int64_t frame = FrameOf(taken_[i], now);
        std::size_t end = i + 1;
        while (end < taken_.size() && FrameOf(taken_[end], now) == frame)
            ++end;
        const float gain = std::min(VoicePeak, FreeBudgetAt(frame, default_.size()) / float(end - i));
        for (; i < end; ++i)
            if (activeVoices_ < voices_.size())
                voices_[activeVoices_++] = Voice{taken_[i].kind, frame, 0, gain};
    }
    taken_.clear();
}

void BeepMixer::Render(std::int16_t* out, int frames, Nanos now)
{
    // Buffers are asked for in bursts, so the output runs ahead of the clock
    // by a varying amount. A beat laid out from the furthest it has lately
    // been ahead stays clear of the frames already mixed.
    const std::int64_t ahead = framesDone_ - now * sampleRate_ / 1'000'000'000;
    aheadOfClock_ = std::max(ahead, aheadOfClock_ == INT64_MIN ? ahead : aheadOfClock_ - 1);
    StartRequestedVoices(now);
    MixObserver* const watcher = observer.load(std::memory_order_acquire);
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
