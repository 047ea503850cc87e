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

BeepMixer::BeepMixer(int sampleRate, int channels)
    : sampleRate_(sampleRate), channels_(channels), simple_(SimpleBeepWave(sampleRate)),
      default_(DefaultBeepWave(sampleRate))
{
}

const std::vector<float>& BeepMixer::Waveform(Beep kind) const
{
    return kind == Beep::Simple ? simple_ : default_;
}

void BeepMixer::Trigger(Beep kind)
{
    (kind == Beep::Simple ? pendingSimple_ : pendingDefault_).fetch_add(1, std::memory_order_relaxed);
}

void BeepMixer::StartPendingVoices()
{
    const unsigned simple = pendingSimple_.exchange(0, std::memory_order_relaxed);
    const unsigned deflt = pendingDefault_.exchange(0, std::memory_order_relaxed);
    const unsigned count = simple + deflt;
    if (count == 0)
        return;
    float used = 0;
    for (std::size_t v = 0; v < activeVoices_; ++v)
        used += voices_[v].gain;
    // Beeps that start together share what is left of the budget.
    const float gain = std::min(VoicePeak, std::max(0.0f, Budget - used) / float(count));
    for (unsigned i = 0; i < count && activeVoices_ < voices_.size(); ++i)
        voices_[activeVoices_++] = Voice{i < simple ? &simple_ : &default_, 0, gain};
}

void BeepMixer::Render(std::int16_t* out, int frames)
{
    StartPendingVoices();
    for (int f = 0; f < frames; ++f) {
        float sum = 0;
        for (std::size_t v = 0; v < activeVoices_; ++v) {
            Voice& voice = voices_[v];
            if (voice.position < voice.wave->size())
                sum += voice.gain * (*voice.wave)[voice.position++];
        }
        const auto sample = std::int16_t(std::lround(sum * 32767.0f));
        for (int c = 0; c < channels_; ++c)
            *out++ = sample;
    }
    const auto finished = [](const Voice& v) { return v.position >= v.wave->size(); };
    activeVoices_ = std::size_t(std::remove_if(voices_.begin(), voices_.begin() + activeVoices_, finished) - voices_.begin());
}

} // namespace lumarek
