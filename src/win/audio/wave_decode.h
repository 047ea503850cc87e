// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "files/wave_check.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lumarek {

// A WAV file's format chunk and its samples, not yet decoded. `tag` is the
// one that says how to decode: an extensible file's is its sub-format's.
struct WaveParts {
    std::uint16_t tag = 0;
    std::uint16_t channels = 0;
    std::uint32_t rate = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bits = 0;
    std::vector<unsigned char> format; // the fmt chunk as the file has it
    const unsigned char* data = nullptr;
    std::size_t dataBytes = 0;
};

// Finds the two chunks and checks the format as the Linux build's reader
// does; throws std::runtime_error with the text it gives for the same fault.
// `data` must outlive the result.
WaveParts SplitWave(const unsigned char* data, std::size_t size);

// Whether the samples are plain numbers (PCM or float), which need no codec.
bool IsLinear(const WaveParts& wave);

// The bytes of one frame (plain samples) or one block (compressed ones).
std::size_t FrameBytes(const WaveParts& wave);

// Plain samples as floats in -1..1, channels interleaved as in the file;
// a last incomplete frame is left out.
std::vector<float> DecodeLinear(const WaveParts& wave);
std::vector<float> FromPcm16(const std::vector<std::int16_t>& samples);

// The sound in the output's rate, with at most its channels: 16-bit,
// interleaved, at the file's own level.
std::vector<std::int16_t> ToOutput(const std::vector<float>& interleaved, int channels, int rate, int outputRate,
                                   int outputChannels);

} // namespace lumarek
