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

// Far more beeps than fit in one buffer cannot be told apart; the rest are
// dropped rather than queued without bound when the audio thread stalls.
constexpr std::size_t MaxWaiting = 64;

void BeepMixer::Trigger(Beep kind)
{
    const std::lock_guard lock(requestsLock_);
    if (requests_.size() < MaxWaiting)
        requests_.push_back({kind, false, {}, 0});
}

void BeepMixer::Schedule(Beep kind, BeepTime at)
{
    const std::lock_guard lock(requestsLock_);
    if (requests_.size() < MaxWaiting)
        requests_.push_back({kind, true, at, 0});
}

void BeepMixer::FollowClock(Nanos now)
{
    // Where the output stands against the clock: a straight line through the
    // last few seconds of buffers. The device's clock runs at its own rate
    // and buffers are asked for in bursts; the line smooths out the bursts
    // and follows the rate, so beeps stay on the ticks' beat.
    if (framesDone_ == 0)
        epoch_ = now;
    // A stall (a sound server starting a stream, a suspended machine) breaks
    // the line; it starts afresh from here.
    constexpr Nanos Stall = 50'000'000;
    if (historyCount_ > 0 && now - lastCallback_ > Stall)
        historyCount_ = historyNext_ = 0;
    lastCallback_ = now;
    history_[historyNext_] = {double(now - epoch_) / 1e9, double(framesDone_)};
    historyNext_ = (historyNext_ + 1) % history_.size();
    historyCount_ = std::min(historyCount_ + 1, history_.size());
    double meanT = 0, meanF = 0;
    for (std::size_t i = 0; i < historyCount_; ++i) {
        meanT += history_[i].seconds;
        meanF += history_[i].frames;
    }
    meanT /= double(historyCount_);
    meanF /= double(historyCount_);
    double covariance = 0, variance = 0;
    for (std::size_t i = 0; i < historyCount_; ++i) {
        covariance += (history_[i].seconds - meanT) * (history_[i].frames - meanF);
        variance += (history_[i].seconds - meanT) * (history_[i].seconds - meanT);
    }
    const double slope = historyCount_ >= 16 && variance > 0 ? covariance / variance : double(sampleRate_);
    // Nominal rate give or take 1%: anything else is a stall, not a clock.
    framesPerSecond_ = std::clamp(slope, 0.99 * sampleRate_, 1.01 * sampleRate_);
    framesAtZero_ = meanF - framesPerSecond_ * meanT;
    double ahead = 0; // how far the bursts have run ahead of the line
    for (std::size_t i = 0; i < historyCount_; ++i)
        ahead = std::max(ahead, history_[i].frames - (framesAtZero_ + framesPerSecond_ * history_[i].seconds));
    aheadOfLine_ = ahead;
}

std::int64_t BeepMixer::FrameAt(Nanos time, double margin) const
{
    const double seconds = double(time - epoch_) / 1e9;
    return std::int64_t(std::llround(framesAtZero_ + framesPerSecond_ * seconds + margin));
}

std::int64_t BeepMixer::FrameOf(const Request& request)
{
    if (!request.scheduled)
        return framesDone_;
    // Within one beat the margin only grows, so that it moves the beat once
    // when the bursts grow rather than back and forth with each of them.
    if (request.at.beatStart != marginBeat_) {
        marginBeat_ = request.at.beatStart;
        beatMargin_ = 0;
    }
    beatMargin_ = std::max(beatMargin_, aheadOfLine_);
    const std::int64_t frame = FrameAt(request.at.beatStart + request.at.offset + lead_, beatMargin_);
    // A late beep, or one from outside any beat, plays at once.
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

void BeepMixer::StartRequestedVoices()
{
    {
        const std::lock_guard lock(requestsLock_);
        taken_.swap(requests_);
    }
    for (Request& request : taken_)
        request.frame = FrameOf(request);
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

void BeepMixer::Render(std::int16_t* out, int frames, Nanos now)
{
    FollowClock(now);
    StartRequestedVoices();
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
