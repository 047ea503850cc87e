// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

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

void ClockHistory::Add(Point point)
{
    points_[next_] = point;
    next_ = (next_ + 1) % points_.size();
    count_ = std::min(count_ + 1, points_.size());
}

ClockHistory::Line ClockHistory::Fit(double nominalRate) const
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
    const double slope = count_ >= 16 && variance > 0 ? covariance / variance : nominalRate;
    // Nominal rate give or take 1%: anything else is a stall, not a clock.
    const double rate = std::clamp(slope, 0.99 * nominalRate, 1.01 * nominalRate);
    return {rate, meanF - rate * meanT};
}

double ClockHistory::MostAbove(const Line& line) const
{
    double most = 0;
    for (std::size_t i = 0; i < count_; ++i)
        most = std::max(most, points_[i].frames - (line.framesAtZero + line.framesPerSecond * points_[i].seconds));
    return most;
}

void BeepMixer::FollowClock(Nanos now)
{
    if (framesDone_ == 0)
        epoch_ = now;
    // A stall (a sound server starting a stream, a suspended machine) breaks
    // the line; it starts afresh from here.
    constexpr Nanos Stall = 50'000'000;
    if (recent_.Count() > 0 && now - lastCallback_ > Stall) {
        recent_.Clear();
        longTerm_.Clear();
        placedAny_ = false; // its frame no longer says when it was heard
    }
    lastCallback_ = now;
    const ClockHistory::Point point{double(now - epoch_) / 1e9, double(framesDone_)};
    recent_.Add(point);
    if (buffersSeen_++ % 64 == 0)
        longTerm_.Add(point);
}

void BeepMixer::FitClock()
{
    // Where the output stands against the clock: a straight line through the
    // last few seconds of buffers. The device's clock runs at its own rate
    // and buffers are asked for in bursts; the line smooths out the bursts
    // and follows the rate, so beeps stay on the ticks' beat.
    line_ = recent_.Fit(sampleRate_);
    aheadOfLine_ = recent_.MostAbove(line_);
    // The device's rate from the long run: a server running dry moves the
    // recent line's slope for seconds, but not the clock's rate.
    deviceRate_ = longTerm_.Count() >= 16 ? longTerm_.Fit(sampleRate_).framesPerSecond : line_.framesPerSecond;
}

std::int64_t BeepMixer::FrameAt(Nanos time, double margin) const
{
    const double seconds = double(time - epoch_) / 1e9;
    return std::int64_t(std::llround(line_.framesAtZero + line_.framesPerSecond * seconds + margin));
}

std::int64_t BeepMixer::FrameOf(const Request& request)
{
    if (!request.scheduled)
        return framesDone_;
    const Nanos time = request.at.beatStart + request.at.offset + lead_;
    const std::int64_t onLine = FrameAt(time, aheadOfLine_);
    std::int64_t frame = onLine;
    // Soon after the last beep, a beep lies the clock's distance from it and
    // moves towards the line by a little at a time: a burst of buffers or a
    // sound server running dry moves the line by milliseconds at once, which
    // would be heard as a beat out of step.
    constexpr Nanos Follow = 3'000'000'000;
    constexpr double MaxSlew = 0.0004; // of the time between the two: 0.2 ms a beat
    constexpr double MaxLag = 0.020;   // seconds off the line, as when the stream starts anew
    const Nanos since = time - lastTime_;
    if (placedAny_ && since >= 0 && since <= Follow) {
        const double seconds = double(since) / 1e9;
        const std::int64_t expected = lastFrame_ + std::llround(deviceRate_ * seconds);
        const std::int64_t slew = std::llround(MaxSlew * sampleRate_ * seconds);
        frame = std::clamp(onLine, expected - slew, expected + slew);
        if (std::abs(onLine - frame) > std::llround(MaxLag * sampleRate_))
            frame = onLine;
    }
    if (frame < framesDone_)
        frame = onLine; // rather on the line than late
    // A late beep, or one from outside any beat, plays at once.
    if (frame < framesDone_ || frame > framesDone_ + sampleRate_)
        frame = framesDone_;
    placedAny_ = true;
    lastTime_ = time;
    lastFrame_ = frame;
    return frame;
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
    if (!taken_.empty())
        FitClock(); // only a buffer that starts beeps needs the line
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
