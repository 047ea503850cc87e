// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "wave_decode.h"

#include "files/little_endian.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace lumarek {

namespace {

std::runtime_error Refused(const char* text) { return std::runtime_error(text); }

float SampleAt(const unsigned char* p, std::uint16_t tag, std::uint16_t bits)
{
    if (tag == WaveFloat) {
        if (bits == 64) {
            double v;
            std::memcpy(&v, p, sizeof v);
            return float(v);
        }
        float v;
        std::memcpy(&v, p, sizeof v);
        return std::isfinite(v) ? v : 0.0f;
    }
    switch (bits) {
    case 8:
        return (float(p[0]) - 128.0f) / 128.0f;
    case 16:
        return float(std::int16_t(U16(p))) / 32768.0f;
    case 24:
        return float(std::int32_t(std::uint32_t(p[0]) << 8 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 24))
               / 2147483648.0f;
    default:
        return float(std::int32_t(U32(p))) / 2147483648.0f;
    }
}

} // namespace

WaveParts SplitWave(const unsigned char* data, std::size_t size)
{
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        throw Refused("Unrecognized audio format");
    WaveParts wave;
    bool haveFormat = false, haveData = false;
    for (std::size_t at = 12; at + 8 <= size;) {
        const std::size_t length = std::min<std::size_t>(U32(data + at + 4), size - (at + 8));
        const unsigned char* body = data + at + 8;
        if (std::memcmp(data + at, "fmt ", 4) == 0 && !haveFormat) {
            if (length < 16)
                throw Refused("Invalid fmt chunk length");
            wave.tag = std::uint16_t(U16(body));
            wave.channels = std::uint16_t(U16(body + 2));
            wave.rate = U32(body + 4);
            wave.blockAlign = std::uint16_t(U16(body + 12));
            wave.bits = std::uint16_t(U16(body + 14));
            wave.format.assign(body, body + length);
            // An extensible format names its real one in the first two bytes of its sub-format.
            if (wave.tag == WaveExtensible && length >= 40)
                wave.tag = std::uint16_t(U16(body + 24));
            haveFormat = true;
        } else if (std::memcmp(data + at, "data", 4) == 0 && !haveData) {
            wave.data = body;
            wave.dataBytes = length;
            haveData = true;
        }
        at += 8 + length + (length & 1);
    }
    if (!haveFormat)
        throw Refused("Missing fmt chunk in WAVE file");
    if (!haveData)
        throw Refused("Missing data chunk in WAVE file");
    if (wave.channels == 0)
        throw Refused("Invalid number of channels");
    switch (wave.tag) {
    case WavePcm:
        if (wave.bits != 8 && wave.bits != 16 && wave.bits != 24 && wave.bits != 32)
            throw std::runtime_error(std::to_string(wave.bits) + "-bit PCM format not supported");
        break;
    case WaveFloat:
        if (wave.bits != 32 && wave.bits != 64)
            throw std::runtime_error(std::to_string(wave.bits) + "-bit IEEE floating-point format not supported");
        break;
    case WaveMsAdpcm:
    case WaveImaAdpcm:
    case WaveALaw:
    case WaveMuLaw:
        break;
    default: {
        char text[48];
        std::snprintf(text, sizeof text, "Unknown WAVE format tag: 0x%04x", unsigned(wave.tag));
        throw std::runtime_error(text);
    }
    }
    if (wave.blockAlign == 0 || (IsLinear(wave) && wave.blockAlign < wave.channels * (wave.bits / 8)))
        throw Refused("Invalid block alignment");
    return wave;
}

bool IsLinear(const WaveParts& wave) { return wave.tag == WavePcm || wave.tag == WaveFloat; }

std::vector<float> DecodeLinear(const WaveParts& wave)
{
    const std::size_t frames = wave.dataBytes / wave.blockAlign;
    const std::size_t bytesPerSample = wave.bits / 8;
    std::vector<float> samples;
    samples.reserve(frames * wave.channels);
    for (std::size_t f = 0; f < frames; ++f) {
        const unsigned char* frame = wave.data + f * wave.blockAlign;
        for (std::size_t c = 0; c < wave.channels; ++c)
            samples.push_back(SampleAt(frame + c * bytesPerSample, wave.tag, wave.bits));
    }
    return samples;
}

std::vector<float> FromPcm16(const std::vector<std::int16_t>& samples)
{
    std::vector<float> out(samples.size());
    std::transform(samples.begin(), samples.end(), out.begin(), [](std::int16_t s) { return float(s) / 32768.0f; });
    return out;
}

std::vector<std::int16_t> ToOutput(const std::vector<float>& interleaved, int channels, int rate, int outputRate,
                                   int outputChannels)
{
    const int keep = std::min(channels, outputChannels);
    const std::size_t frames = interleaved.size() / std::size_t(channels);
    if (frames == 0)
        return {};
    // Linear interpolation between the file's frames is plenty for a start
    // signal, and keeps its onset where it is.
    const double step = double(rate) / outputRate;
    const auto outFrames = std::size_t(std::floor(double(frames - 1) / step)) + 1;
    std::vector<std::int16_t> out(outFrames * std::size_t(keep));
    for (std::size_t f = 0; f < outFrames; ++f) {
        const double position = double(f) * step;
        const auto left = std::min(std::size_t(position), frames - 1);
        const std::size_t right = std::min(left + 1, frames - 1);
        const auto weight = float(position - double(left));
        for (int c = 0; c < keep; ++c) {
            const float a = interleaved[left * std::size_t(channels) + std::size_t(c)];
            const float b = interleaved[right * std::size_t(channels) + std::size_t(c)];
            const float v = a + (b - a) * weight;
            out[f * std::size_t(keep) + std::size_t(c)] = std::int16_t(std::clamp(std::lround(v * 32768.0f), -32768L, 32767L));
        }
    }
    return out;
}

} // namespace lumarek
