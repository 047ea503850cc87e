// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "output_converter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace lumarek {

namespace {

// Turns decoded float frames into 16-bit output at another rate and channel count. The constructor
// works out the channel weights and a table of filter rows for positions between two input frames.
// Frames mixes its input down to one or two channels, adds it to the history and lets Produce make
// the output frames whose filter span is complete. Finish pads the history with silence, makes the
// rest and hands the output over, so it comes last and once. Produce keeps its place between calls
// as a whole input frame plus a remainder.
constexpr double Pi = 3.14159265358979323846;

// The modified Bessel function of the first kind, order 0, by its series.
double BesselI0(double x)
{
    double sum = 1, term = 1;
    for (int k = 1; k < 200 && term > sum * 1e-17; ++k) {
        // Made from the term before, with no factorial to overflow: for x = 2 the terms run 1, 1,
        // 0.25.
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
    }
    return sum;
}

// A low-pass of `cutoff` cycles per input sample, windowed to `half` samples
// either side, at `d` samples from its centre.
double Kernel(double d, double cutoff, double half)
{
    const double x = d / half;
    // Outside the window the kernel is 0; leaving here also keeps the root below from a negative
    // argument.
    if (std::abs(x) >= 1)
        return 0;
    const double window = BesselI0(OutputConverter::KaiserBeta * std::sqrt(1 - x * x))
        / BesselI0(OutputConverter::KaiserBeta);
    const double t = 2 * cutoff * d;
    const double sinc = std::abs(t) < 1e-12 ? 1 : std::sin(Pi * t) / (Pi * t);
    return 2 * cutoff * sinc * window;
}

// The speakers of an extensible file's channel mask, bit by bit.
enum Speaker : std::uint32_t {
    FrontLeft = 0x1,
    FrontRight = 0x2,
    FrontCentre = 0x4,
    LowFrequency = 0x8,
    BackLeft = 0x10,
    BackRight = 0x20,
    FrontLeftOfCentre = 0x40,
    FrontRightOfCentre = 0x80,
    BackCentre = 0x100,
    SideLeft = 0x200,
    SideRight = 0x400,
    TopCentre = 0x800,
    TopFrontLeft = 0x1000,
    TopFrontCentre = 0x2000,
    TopFrontRight = 0x4000,
    TopBackLeft = 0x8000,
    TopBackCentre = 0x10000,
    TopBackRight = 0x20000,
};

constexpr std::uint32_t LeftSpeakers = FrontLeft | BackLeft | FrontLeftOfCentre | SideLeft | TopFrontLeft | TopBackLeft;
constexpr std::uint32_t RightSpeakers = FrontRight | BackRight | FrontRightOfCentre | SideRight | TopFrontRight
    | TopBackRight;
constexpr std::uint32_t FrontPair = FrontLeft | FrontRight | FrontLeftOfCentre | FrontRightOfCentre;

// The layout a file of that many channels has when it names none.
std::uint32_t UsualLayout(int channels)
{
    switch (channels) {
    case 2: return FrontLeft | FrontRight;
    case 3: return FrontLeft | FrontRight | FrontCentre;
    case 4: return FrontLeft | FrontRight | BackLeft | BackRight;
    case 5: return FrontLeft | FrontRight | FrontCentre | BackLeft | BackRight;
    case 6: return FrontLeft | FrontRight | FrontCentre | LowFrequency | BackLeft | BackRight;
    case 7: return FrontLeft | FrontRight | FrontCentre | LowFrequency | BackCentre | SideLeft | SideRight;
    default: return FrontLeft | FrontRight | FrontCentre | LowFrequency | BackLeft | BackRight | SideLeft | SideRight;
    }
}

// The left and right weights of each channel, interleaved.
std::vector<float> StereoWeights(int channels, std::uint32_t mask)
{
    constexpr double Minus3dB = 0.70710678118654752;
    if (mask == 0)
        mask = UsualLayout(channels);
    std::vector<double> weights(std::size_t(2 * channels), Minus3dB); // unnamed: as a centre
    double left = 0, right = 0;
    for (int c = 0; c < channels; ++c) {
        // Channels follow the mask's bits from the lowest up: 0x33 gives 0x1, 0x2, 0x10, 0x20. An
        // emptied mask gives 0, which matches no branch below, so the channel keeps its centre
        // weights.
        const std::uint32_t speaker = mask & (~mask + 1); // the lowest bit left
        mask &= mask - 1;
        double& l = weights[std::size_t(2 * c)];
        double& r = weights[std::size_t(2 * c + 1)];
        const double level = speaker & FrontPair ? 1.0 : Minus3dB;
        if (speaker == LowFrequency) {
            l = r = 0;
        } else if (speaker & LeftSpeakers) {
            l = level;
            r = 0;
        } else if (speaker & RightSpeakers) {
            l = 0;
            r = level;
        }
        left += l;
        right += r;
    }
    // The louder side's sum sets one scale for both, which keeps the balance. Usual 5.1 sums to 1
    // + 0.707 + 0.707 = 2.414 a side, so the scale is about 0.414; the 1.0 in the list stops a
    // quiet layout from being raised.
    const double scale = 1 / std::max({1.0, left, right});
    std::vector<float> result(weights.size());
    std::transform(weights.begin(), weights.end(), result.begin(), [scale](double w) { return float(w * scale); });
    return result;
}

std::int16_t ToPcm16(float v)
{
    // To the nearest: shifted above 0, where a conversion cuts down.
    const float s = std::clamp(v * 32768.0f, -32768.0f, 32767.0f) + 32768.5f;
    // The shift is taken off again: 1.0 is clamped to 32767, becomes 65535.5, is cut to 65535 and
    // ends as 32767; -1.0 becomes 0.5, then 0, then -32768.
    return std::int16_t(int(s) - 32768);
}

inline float Dot(const float* x, const float* h, int taps)
{
    // Sixteen products at a time, in four sums of four lanes each, so that
    // no addition waits long for the one before; `taps` is a multiple of 16.
    using Lanes = float __attribute__((vector_size(16)));
    const auto product = [x, h](int at) {
        Lanes xs, hs;
        std::memcpy(&xs, x + at, sizeof xs);
        std::memcpy(&hs, h + at, sizeof hs);
        return xs * hs;
    };
    Lanes a{}, b{}, c{}, d{};
    for (int j = 0; j < taps; j += 16) {
        a += product(j);
        b += product(j + 4);
        c += product(j + 8);
        d += product(j + 12);
    }
    const Lanes all = (a + b) + (c + d);
    return (all[0] + all[1]) + (all[2] + all[3]);
}

} // namespace

// Rounds up in whole numbers: 1000 frames from 48000 to 44100 Hz reduce to 147 / 160, and 147000 /
// 160 = 918.75 gives 919.
std::size_t OutputConverter::OutputFrames(std::size_t frames, int rate, int outputRate)
{
    const std::uint64_t common = std::gcd(std::uint64_t(rate), std::uint64_t(outputRate));
    const std::uint64_t up = std::uint64_t(outputRate) / common, down = std::uint64_t(rate) / common;
    return std::size_t((std::uint64_t(frames) * up + down - 1) / down);
}

OutputConverter::OutputConverter(int channels, int rate, int outputChannels, int outputRate, std::size_t frames,
                                 std::uint32_t channelMask)
    : channels_(channels), outputChannels_(outputChannels), mixed_(channels == 1 || outputChannels == 1 ? 1 : 2),
      outputFrames_(OutputFrames(frames, rate, outputRate))
{
    const std::int64_t common = std::gcd(std::int64_t(rate), std::int64_t(outputRate));
    up_ = outputRate / common;
    down_ = rate / common;
    if (up_ == down_) {
        // The file's own rate: each frame as it is.
        half_ = 1;
        // One tap of 1 at the position itself passes the input through; the other 15 are 0, there
        // because Dot takes 16 at a time.
        taps_ = 16;
        phases_ = 1;
        coefficients_.assign(std::size_t(taps_), 0.0f);
        coefficients_[0] = 1.0f;
    } else {
        // Going down in rate, the cutoff drops to suit the output and the filter widens by the
        // same ratio: from 48000 to 44100 Hz the scale is 0.91875, half_ is 35 and the 70 taps are
        // padded to 80.
        const double scale = std::min(1.0, double(up_) / double(down_));
        half_ = int(std::ceil(ZeroCrossings / scale));
        taps_ = (2 * half_ + 15) / 16 * 16; // the last few 0, for Dot
        phases_ = std::min(up_, MaxPhases);
        // Interpolating reads the row after the chosen one, so the last phase needs one more row,
        // for a fraction of 1.
        const std::int64_t rows = phases_ < up_ ? phases_ + 1 : phases_;
        coefficients_.resize(std::size_t(rows * taps_));
        for (std::int64_t p = 0; p < rows; ++p) {
            float* row = &coefficients_[std::size_t(p * taps_)];
            double sum = 0;
            std::vector<double> h(static_cast<std::size_t>(taps_));
            for (int j = 0; j < 2 * half_; ++j) {
                // Tap j falls on input frame position - half_ + 1 + j, as Produce lines it up,
                // while the output lies p / phases_ past position.
                h[std::size_t(j)] = Kernel(j - half_ + 1 - double(p) / double(phases_), Cutoff * scale, half_);
                sum += h[std::size_t(j)];
            }
            for (int j = 0; j < taps_; ++j)
                row[j] = float(h[std::size_t(j)] / sum); // a steady level passes exactly
        }
    }
    mixWeights_.assign(std::size_t(mixed_ * channels_), 1.0f);
    if (channels_ > 1) {
        const std::vector<float> stereo = StereoWeights(channels_, channelMask);
        for (int c = 0; c < channels_; ++c) {
            const float left = stereo[std::size_t(2 * c)], right = stereo[std::size_t(2 * c + 1)];
            if (mixed_ == 1) {
                mixWeights_[std::size_t(c)] = (left + right) / 2;
            } else {
                mixWeights_[std::size_t(c)] = left;
                mixWeights_[std::size_t(channels_ + c)] = right;
            }
        }
    }
    // The first output is centred on input frame 0 and reaches half_ - 1 frames before it, so the
    // history begins with that much silence.
    historyStart_ = -(half_ - 1);
    history_.assign(std::size_t(mixed_), std::vector<float>(std::size_t(half_ - 1), 0.0f));
    // Sized once and zeroed, so output channels that Produce does not write stay silent.
    out_.resize(outputFrames_ * std::size_t(outputChannels_));
}

void OutputConverter::Frames(const float* interleaved, std::size_t frames)
{
    for (int m = 0; m < mixed_; ++m) {
        std::vector<float>& h = history_[std::size_t(m)];
        const float* weights = &mixWeights_[std::size_t(m * channels_)];
        for (std::size_t f = 0; f < frames; ++f) {
            const float* frame = interleaved + f * std::size_t(channels_);
            float v = 0;
            for (int c = 0; c < channels_; ++c)
                v += weights[c] * frame[c];
            h.push_back(v);
        }
    }
    Produce(false);
}

std::vector<std::int16_t> OutputConverter::Finish()
{
    Produce(true);
    // Produce reads history_[0], so nothing may be fed after this.
    history_.clear();
    return std::move(out_);
}

void OutputConverter::Produce(bool ended)
{
    if (ended && done_ < outputFrames_) {
        // Past the file's end: silence, as far as the last output reaches.
        const std::int64_t last = std::int64_t(outputFrames_ - 1) * down_ / up_;
        const auto needed = std::size_t(last - half_ + 1 - historyStart_ + taps_);
        for (std::vector<float>& h : history_)
            h.resize(std::max(h.size(), needed), 0.0f);
    }
    const bool interpolated = phases_ < up_;
    const std::size_t outputs = std::size_t(outputChannels_), available = history_[0].size();
    const std::int64_t whole = down_ / up_, part = down_ % up_; // input frames from one output frame to the next
    const int taps = taps_;
    const float* coefficients = coefficients_.data();
    std::int64_t position = position_, remainder = remainder_;
    std::size_t done = done_;
    std::int16_t* out = out_.data() + done * outputs;
    for (; done < outputFrames_; ++done, out += outputs) {
        const auto first = std::size_t(position - half_ + 1 - historyStart_);
        // A whole row must be there, padding included, since Dot reads all of it; otherwise this
        // output waits for the next call.
        if (first + std::size_t(taps) > available)
            break;
        for (int m = 0; m < mixed_; ++m) {
            const float* x = history_[std::size_t(m)].data() + first;
            float v;
            if (interpolated) {
                // Where the fraction falls among the rows: with up_ at 2048, a remainder of 3
                // gives 1.5, half of row 1 and half of row 2.
                const double at = double(remainder) * double(phases_) / double(up_);
                const auto row = std::int64_t(at);
                const auto weight = float(at - double(row));
                const float* h = coefficients + row * taps;
                v = Dot(x, h, taps) * (1 - weight) + Dot(x, h + taps, taps) * weight;
            } else {
                v = Dot(x, coefficients + remainder * taps, taps);
            }
            const std::int16_t sample = ToPcm16(v);
            if (mixed_ == 1)
                std::fill(out, out + outputs, sample);
            else
                out[m] = sample;
        }
        // Steps by down_ / up_ without rounding, so no drift builds up: from 48000 to 44100 Hz it
        // is 1 frame and 13/147, and after 12 outputs the remainder 156 becomes 9 and position 13.
        position += whole;
        remainder += part;
        if (remainder >= up_) {
            remainder -= up_;
            ++position;
        }
    }
    done_ = done;
    position_ = position;
    remainder_ = remainder;
    // What no later output reaches is dropped.
    const std::int64_t unused = std::min<std::int64_t>(position_ - half_ + 1 - historyStart_,
                                                       std::int64_t(history_[0].size()));
    // Going far down in rate, the next output may start past all that is held; then the history
    // empties and later calls drop the rest.
    if (unused > 0) {
        for (std::vector<float>& h : history_)
            h.erase(h.begin(), h.begin() + std::ptrdiff_t(unused));
        historyStart_ += unused;
    }
}

} // namespace lumarek
