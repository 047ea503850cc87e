// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "wave_decode.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumarek {

// A sound's frames, as they are decoded, in the output's rate and channels:
// 16-bit, interleaved, at the file's own level, every frame of it (the
// output holds the file's length times the rate ratio, rounded up).
//
// Channels: a mono file is heard on every output channel. Any other is
// mixed to stereo by the speaker each channel is for, as an extensible
// file's channel mask names them or else as files of that many channels
// usually have them (3: front left, right, centre; 4: front and back pairs;
// 5: and the centre; 6: 5.1; 7: 6.1; 8: 7.1), a channel past those named
// counted as a centre: the front pair to its side at full level, a centre
// to both sides and every other speaker to its side at -3 dB, the LFE left
// out; scaled down so that all channels at full scale together cannot
// clip. One output channel takes the mean of the two sides; outputs past
// two stay silent.
//
// Rate: band-limited interpolation (Kaiser-windowed sinc, polyphase), 80 dB
// down from about half the lower rate on, flat to 0.42 of it; a rate ratio
// of more than MaxPhases steps interpolates between the nearest two phases.
// Only the filter's length of the file is held, so the peak is the output
// plus a little.
class OutputConverter final : public FrameSink {
public:
    static constexpr int ZeroCrossings = 32; // each side, in samples of the lower rate
    static constexpr double Cutoff = 0.465;  // of the lower rate
    static constexpr double KaiserBeta = 8.0;
    static constexpr std::int64_t MaxPhases = 1024;

    // `frames`: how many the file will give; `channelMask` as WaveParts has it.
    OutputConverter(int channels, int rate, int outputChannels, int outputRate, std::size_t frames,
                    std::uint32_t channelMask = 0);

    static std::size_t OutputFrames(std::size_t frames, int rate, int outputRate);

    void Frames(const float* interleaved, std::size_t frames) override;
    // The rest of the output, once the file's last frame is in.
    std::vector<std::int16_t> Finish();

private:
    void Produce(bool ended);

    int channels_, outputChannels_, mixed_;
    std::int64_t up_, down_; // output frame k is at input position k * down_ / up_
    int half_, taps_;        // input samples either side of a position, and a row's length
    std::int64_t phases_;    // rows of coefficients_, each taps_ long
    std::vector<float> coefficients_;
    std::vector<std::vector<float>> history_; // per mixed channel: input from historyStart_ on
    std::int64_t historyStart_;
    std::vector<float> mixWeights_;
    std::size_t outputFrames_, done_ = 0;
    std::int64_t position_ = 0, remainder_ = 0; // of output frame done_: its input frame, and the fraction * up_
    std::vector<std::int16_t> out_;
};

} // namespace lumarek
