// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "files/wave_check.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumarek {

// A WAV file's format and its samples, not yet decoded. `tag` is the one
// that says how to decode: an extensible file's is its sub-format's.
struct WaveParts {
    std::uint16_t tag = 0;
    std::uint16_t channels = 0;
    std::uint32_t rate = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bits = 0;
    std::uint32_t channelMask = 0;          // an extensible file's speakers, channel by channel; 0 when it names none
    std::size_t samplesPerBlock = 0;        // ADPCM: frames a block holds
    std::vector<std::int16_t> coefficients; // MS ADPCM: pairs, the seven standard ones first
    const unsigned char* data = nullptr;
    std::size_t dataBytes = 0;
    std::size_t frames = 0; // what the samples decode to
};

// Finds the two chunks and judges the format field by field, in the file's
// order, so that the text names the first thing to fix, on Linux and Windows
// alike. Throws std::runtime_error with the text for the fault. `data` must
// outlive the result.
WaveParts SplitWave(const unsigned char* data, std::size_t size);

// Takes decoded frames, interleaved floats in -1..1, a block at a time.
class FrameSink {
public:
    virtual void Frames(const float* interleaved, std::size_t frames) = 0;

protected:
    ~FrameSink() = default;
};

// Decodes every frame of the samples into `sink`, in order, a block at a
// time: nothing the size of the sound is held here. Throws
// std::runtime_error for a block that cannot be decoded.
void DecodeWave(const WaveParts& wave, FrameSink& sink);

} // namespace lumarek
