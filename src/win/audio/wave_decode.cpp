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

// Splits a WAV file into its format and sample bytes, converts plain samples to floats, and floats
// to 16-bit output. SplitWave has to come first: it settles the format tag and refuses bad
// formats, and DecodeLinear divides by the frame size on the strength of that. Compressed data is
// only checked and pointed to here; once a codec has decoded it, it comes back in through
// FromPcm16. Refusals are std::runtime_error exceptions.
std::runtime_error Refused(const char* text) { return std::runtime_error(text); }

// The bit count must be one that CheckFormat lets through, as the last case takes whatever is left
// for 32-bit integers. Floats are copied out with memcpy because the bytes may not be aligned for
// them.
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
        // An infinity or NaN becomes silence, as std::lround has no defined result for either.
        return std::isfinite(v) ? v : 0.0f;
    }
    switch (bits) {
    case 8:
        // Eight-bit samples are unsigned, with silence at 128: 0 gives -1, 128 gives 0 and 255
        // gives 0.9921875.
        return (float(p[0]) - 128.0f) / 128.0f;
    case 16:
        return float(std::int16_t(U16(p))) / 32768.0f;
    case 24:
        // The three bytes fill the top of a 32-bit word, so their sign bit becomes the word's and
        // the 32-bit divisor fits: bytes 00 00 80 make 0x80000000, which gives -1.
        return float(std::int32_t(std::uint32_t(p[0]) << 8 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 24))
               / 2147483648.0f;
    default:
        return float(std::int32_t(U32(p))) / 2147483648.0f;
    }
}

// The extensible format's sub-format GUIDs share all but their first field,
// which is the format tag.
constexpr unsigned char GuidRest[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};

std::string Printed(const char* format, unsigned value)
{
    char text[96];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string UnknownGuid(const unsigned char* g)
{
    char text[96];
    std::snprintf(text, sizeof text, "Unknown WAVE format GUID: %08x-%04x-%04x-%02x%02x%02x%02x%02x%02x%02x%02x",
                  unsigned(U32(g)), unsigned(U16(g + 4)), unsigned(U16(g + 6)), g[8], g[9], g[10], g[11], g[12], g[13],
                  g[14], g[15]);
    return text;
}

// The format's own rules, in the order and words of the Linux build's reader.
void CheckFormat(const WaveParts& wave)
{
    if (wave.channels == 0)
        throw Refused("Invalid number of channels");
    if (wave.channels > 255)
        throw Refused("Number of channels exceeds limit of 255");
    // Called from the cases rather than up front, so that an unknown tag is reported as such even
    // when these fields are zero too. The remainders taken by the block alignment rely on it.
    const auto known = [&] {
        if (wave.bits == 0)
            throw Refused("Invalid bits per sample");
        if (wave.blockAlign == 0)
            throw Refused("Invalid block alignment");
    };
    switch (wave.tag) {
    case WavePcm:
    case WaveFloat:
        known();
        if (wave.tag == WaveFloat && wave.bits != 32 && wave.bits != 64)
            throw std::runtime_error(Printed("%u-bit IEEE floating-point format not supported", wave.bits));
        if (wave.tag == WavePcm && wave.bits != 8 && wave.bits != 16 && wave.bits != 24 && wave.bits != 32)
            throw std::runtime_error(Printed("%u-bit PCM format not supported", wave.bits));
        // Both sides are in bits: 16-bit stereo with an alignment of 4 leaves 32 % 32 = 0, while
        // an alignment of 3 leaves 32 % 24 = 8 and is refused.
        if ((unsigned(wave.channels) * wave.bits) % (unsigned(wave.blockAlign) * 8) != 0)
            throw Refused("Unsupported block alignment");
        return;
    case WaveALaw:
    case WaveMuLaw:
        known();
        if (wave.bits != 8)
            throw std::runtime_error(Printed("Invalid companded bits per sample of %u", wave.bits));
        if (wave.blockAlign != wave.channels)
            throw Refused("Unsupported block alignment");
        return;
    case WaveMsAdpcm:
        known();
        if (wave.bits != 4)
            throw std::runtime_error(Printed("Invalid MS ADPCM bits per sample of %u", wave.bits));
        // Its block size, its coefficients' count and the seven standard pairs.
        if (wave.format.size() < 18 + 32)
            throw Refused("Could not read MS ADPCM format header");
        // Each channel has a seven-byte header in every block, so a stereo block needs at least 14
        // bytes. IMA's headers take four a channel, hence its own limit below.
        if (wave.blockAlign < 7 * wave.channels)
            throw Refused("Invalid MS ADPCM block size (nBlockAlign)");
        return;
    case WaveImaAdpcm:
        known();
        if (wave.bits == 3)
            throw Refused("3-bit IMA ADPCM currently not supported");
        if (wave.bits != 4)
            throw std::runtime_error(Printed("Invalid IMA ADPCM bits per sample of %u", wave.bits));
        if (wave.blockAlign < 4 * wave.channels)
            throw Refused("Invalid IMA ADPCM block size (nBlockAlign)");
        return;
    case 0x0050: // MPEG
    case 0x0055: // MPEG layer 3
        throw Refused("MPEG formats not supported");
    default:
        throw std::runtime_error(Printed("Unknown WAVE format tag: 0x%04x", wave.tag));
    }
}

// A sound cut short is refused rather than played as far as it goes.
void CheckWhole(const WaveParts& wave)
{
    // Must run after CheckFormat, which has ruled out a zero divisor. With four-byte frames, 10
    // data bytes leave 2 over and are refused; an empty data chunk passes here.
    if (wave.tag == WaveMsAdpcm || wave.tag == WaveImaAdpcm) {
        if (wave.dataBytes % wave.blockAlign != 0)
            throw Refused(wave.tag == WaveMsAdpcm ? "Truncated MS ADPCM block" : "Truncated IMA ADPCM block");
    } else if (wave.dataBytes % FrameBytes(wave) != 0) {
        throw Refused("Truncated data chunk in WAVE file");
    }
}

} // namespace

std::size_t FrameBytes(const WaveParts& wave)
{
    // Plain samples go by channels and bits, not by the header's alignment: 24-bit stereo gives 2
    // * 3 = 6. A-law and mu-law take the other branch.
    return IsLinear(wave) ? std::size_t(wave.channels) * (wave.bits / 8) : wave.blockAlign;
}

WaveParts SplitWave(const unsigned char* data, std::size_t size)
{
    const WaveChunks chunks = FindWaveChunks(data, size);
    // The order of the refusals decides which text a file with several faults gets: a bad
    // extensible header is reported before a missing data chunk.
    if (!chunks.riff)
        throw Refused("Could not find RIFF or WAVE identifiers (not a Waveform file)");
    if (chunks.formatAfterData)
        throw Refused("fmt chunk after data chunk in WAVE file");
    if (!chunks.haveFormat)
        throw Refused("Missing fmt chunk in WAVE file");
    const unsigned char* body = chunks.format;
    const std::size_t length = chunks.formatBytes;
    if (length < 16)
        throw Refused("Missing wBitsPerSample field in WAVE fmt chunk");
    WaveParts wave;
    wave.tag = std::uint16_t(U16(body));
    wave.channels = std::uint16_t(U16(body + 2));
    wave.rate = U32(body + 4);
    wave.blockAlign = std::uint16_t(U16(body + 12));
    wave.bits = std::uint16_t(U16(body + 14));
    // This copy keeps the file's own tag even when wave.tag is replaced below. Unlike it,
    // wave.data points into the caller's bytes.
    wave.format.assign(body, body + length);
    // An extensible format names its real one in the first two bytes of its
    // sub-format's GUID.
    if (wave.tag == WaveExtensible) {
        if (length < 40)
            throw Refused("Extensible WAVE header too small");
        // All four bytes are compared, so a value with anything in its upper half matches no known
        // tag, and narrowing it to 16 bits later loses nothing.
        const std::uint32_t sub = U32(body + 24);
        const bool standard = std::memcmp(body + 28, GuidRest, sizeof GuidRest) == 0;
        if (standard && sub == WaveMsAdpcm)
            throw Refused("MS ADPCM with the extensible header is not supported");
        const bool known = sub == WavePcm || sub == WaveFloat || sub == WaveALaw || sub == WaveMuLaw
                           || sub == WaveImaAdpcm;
        if (!standard || !known)
            throw std::runtime_error(UnknownGuid(body + 24));
        wave.tag = std::uint16_t(sub);
    }
    if (!chunks.haveData)
        throw Refused("Missing data chunk in WAVE file");
    wave.data = chunks.data;
    wave.dataBytes = chunks.dataBytes;
    CheckFormat(wave);
    CheckWhole(wave);
    return wave;
}

bool IsLinear(const WaveParts& wave) { return wave.tag == WavePcm || wave.tag == WaveFloat; }

std::vector<float> DecodeLinear(const WaveParts& wave)
{
    const std::size_t frameBytes = FrameBytes(wave);
    const std::size_t frames = wave.dataBytes / frameBytes;
    const std::size_t bytesPerSample = wave.bits / 8;
    std::vector<float> samples;
    samples.reserve(frames * wave.channels);
    for (std::size_t f = 0; f < frames; ++f) {
        const unsigned char* frame = wave.data + f * frameBytes;
        for (std::size_t c = 0; c < wave.channels; ++c)
            samples.push_back(SampleAt(frame + c * bytesPerSample, wave.tag, wave.bits));
    }
    return samples;
}

std::vector<float> FromPcm16(const std::vector<std::int16_t>& samples)
{
    std::vector<float> out(samples.size());
    // The same scale as SampleAt's 16-bit case; ToOutput multiplies by it again, so at an
    // unchanged rate the samples come back exactly.
    std::transform(samples.begin(), samples.end(), out.begin(), [](std::int16_t s) { return float(s) / 32768.0f; });
    return out;
}

std::vector<std::int16_t> ToOutput(const std::vector<float>& interleaved, int channels, int rate, int outputRate,
                                   int outputChannels)
{
    // Extra channels are dropped, not mixed in: six channels to a stereo output keep the first
    // two.
    const int keep = std::min(channels, outputChannels);
    const std::size_t frames = interleaved.size() / std::size_t(channels);
    if (frames == 0)
        return {};
    // Linear interpolation between the file's frames is plenty for a start
    // signal, and keeps its onset where it is.
    const double step = double(rate) / outputRate;
    // Counts the positions up to the file's last frame: 3 frames from 22050 to 44100 have a step
    // of 0.5, so floor(2 / 0.5) + 1 = 5 frames, at 0, 0.5, 1, 1.5 and 2.
    const auto outFrames = std::size_t(std::floor(double(frames - 1) / step)) + 1;
    std::vector<std::int16_t> out(outFrames * std::size_t(keep));
    for (std::size_t f = 0; f < outFrames; ++f) {
        // Multiplied afresh for each frame, so that rounding errors do not add up over a long
        // sound.
        const double position = double(f) * step;
        const auto left = std::min(std::size_t(position), frames - 1);
        // At the last frame both neighbours are the same one, so nothing is read past the end and
        // the weight has no effect.
        const std::size_t right = std::min(left + 1, frames - 1);
        const auto weight = float(position - double(left));
        for (int c = 0; c < keep; ++c) {
            const float a = interleaved[left * std::size_t(channels) + std::size_t(c)];
            const float b = interleaved[right * std::size_t(channels) + std::size_t(c)];
            const float v = a + (b - a) * weight;
            // Full scale, 1.0, becomes 32768, one more than 16 bits hold, and is clamped to 32767.
            // Louder float samples clip the same way instead of wrapping round.
            out[f * std::size_t(keep) + std::size_t(c)] = std::int16_t(std::clamp(std::lround(v * 32768.0f), -32768L, 32767L));
        }
    }
    return out;
}

} // namespace lumarek
