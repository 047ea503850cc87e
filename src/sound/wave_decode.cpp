// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "wave_decode.h"

#include "files/little_endian.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace lumarek {

namespace {

// Turns the bytes of a WAV file into interleaved float frames, in two steps. SplitWave checks the
// header and the format chunk, works out how many frames the samples hold and fills a WaveParts;
// DecodeWave then walks those samples and hands them to a FrameSink piece by piece. The checks of
// the first step are what keep the second one's divisions, table lookups and reads in range, so
// DecodeWave needs parts that SplitWave has returned. Input that cannot be played is refused by
// throwing a std::runtime_error with a text made here.
std::runtime_error Refused(const char* text) { return std::runtime_error(text); }

// The format must take exactly one unsigned value. The exception keeps its own copy of the text,
// so the local buffer may go.
std::runtime_error Refused(const char* format, unsigned value)
{
    char text[96];
    std::snprintf(text, sizeof text, format, value);
    return std::runtime_error(text);
}

// The extensible format's sub-format GUIDs share all but their first field,
// which is the format tag.
constexpr unsigned char GuidRest[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};

// Reads 16 bytes, which SplitWave has made sure of before it passes the GUID. The first three
// fields are little-endian numbers and the last eight bytes are printed in their order: 01 00 00
// 00 at the front shows as 00000001.
std::runtime_error UnknownGuid(const unsigned char* g)
{
    char text[96];
    std::snprintf(text, sizeof text, "Unknown WAVE format GUID: %08x-%04x-%04x-%02x%02x%02x%02x%02x%02x%02x%02x",
                  unsigned(U32(g)), unsigned(U16(g + 4)), unsigned(U16(g + 6)), g[8], g[9], g[10], g[11], g[12], g[13],
                  g[14], g[15]);
    return std::runtime_error(text);
}

// The whole frames of a block's first `bytes`: those of its header, then
// for IMA ADPCM eight for each four bytes of every channel, for MS ADPCM a
// nibble a channel.
std::size_t PartialBlockFrames(const WaveParts& wave, std::size_t bytes)
{
    const std::size_t channels = wave.channels;
    const bool ima = wave.tag == WaveImaAdpcm;
    // Bytes of header a channel: IMA has a sample, an index and one more byte; MS has a predictor,
    // a two-byte delta and two samples.
    const std::size_t headerBytes = channels * (ima ? 4 : 7);
    if (bytes < headerBytes)
        return 0;
    const std::size_t rest = bytes - headerBytes;
    // Stereo IMA with 20 bytes after the header has two whole turns of 8 bytes, so 2 * 8 + 1 = 17
    // frames, and the last 4 bytes are dropped. Stereo MS with 5 bytes after it gives 5 * 2 / 2 +
    // 2 = 7.
    const std::size_t frames = ima ? rest / (4 * channels) * 8 + 1 : rest * 2 / channels + 2;
    // A block may declare fewer samples than its bytes could hold, and the decode buffers are
    // sized by the declared number.
    return std::min(frames, wave.samplesPerBlock);
}

// Seven pairs, in the order DecodeMsBlock uses them: the factor of the previous sample, then that
// of the one before it. CheckMsAdpcm wants a file's list to begin with exactly these.
constexpr std::array<std::int16_t, 14> StandardCoefficients = {256, 0,   512, -256, 0,    0,   192,
                                                               64,  240, 0,   460,  -208, 392, -232};

bool IsLinear(std::uint16_t tag) { return tag == WavePcm || tag == WaveFloat; }

// Samples that hold not even one whole frame are refused.
std::size_t WholeFrames(std::size_t bytes, std::size_t frameBytes)
{
    // No bytes at all is a valid empty sound of zero frames. Otherwise the remainder is dropped:
    // 10 bytes of 4-byte frames give 2.
    if (bytes != 0 && bytes < frameBytes)
        throw Refused("Truncated data chunk in WAVE file");
    return bytes / frameBytes;
}

void CheckLinear(WaveParts& wave)
{
    if (wave.tag == WaveFloat && wave.bits != 32 && wave.bits != 64)
        throw Refused("%u-bit IEEE floating-point format not supported", wave.bits);
    if (wave.tag == WavePcm && wave.bits != 8 && wave.bits != 16 && wave.bits != 24 && wave.bits != 32)
        throw Refused("%u-bit PCM format not supported", wave.bits);
    // The alignment has to divide the frame. Stereo 16-bit has 32 bits a frame, so an alignment of
    // 4 passes and one of 8 is refused. DecodeLinear steps by channels and bits, not by this
    // field.
    if ((unsigned(wave.channels) * wave.bits) % (unsigned(wave.blockAlign) * 8) != 0)
        throw Refused("Unsupported block alignment");
    // A frame cut short at the end is left out, as other players leave it.
    wave.frames = WholeFrames(wave.dataBytes, std::size_t(wave.channels) * (wave.bits / 8));
}

void CheckCompanded(WaveParts& wave)
{
    if (wave.bits != 8)
        throw Refused("Invalid companded bits per sample of %u", wave.bits);
    // A companded sample is one byte, so a frame has as many bytes as channels.
    if (wave.blockAlign != wave.channels)
        throw Refused("Unsupported block alignment");
    wave.frames = WholeFrames(wave.dataBytes, wave.channels);
}

// The frames of the whole blocks and of a last block cut short, which plays
// as far as its samples are whole, as sox plays it. Only samples without a
// block's header are refused.
void CountBlocks(WaveParts& wave, std::size_t headerBytes, const char* truncated)
{
    // Unlike plain samples, empty data is refused here too, as it lacks a header.
    if (wave.dataBytes < headerBytes)
        throw Refused(truncated);
    // Needs samplesPerBlock settled and blockAlign not zero. Mono IMA with 36-byte blocks of 65
    // samples and 80 bytes of data: two blocks give 130, the 8 bytes left give 9, together 139.
    // With nothing left over the second term is zero.
    wave.frames = wave.dataBytes / wave.blockAlign * wave.samplesPerBlock
        + PartialBlockFrames(wave, wave.dataBytes % wave.blockAlign);
}

// Two samples a channel in the block's header, then one nibble a sample,
// the channels taking turns.
void CheckMsAdpcm(WaveParts& wave, const unsigned char* format, std::size_t formatBytes, bool extensible)
{
    const std::size_t headerBytes = std::size_t(wave.channels) * 7;
    if (wave.bits != 4)
        throw Refused("Invalid MS ADPCM bits per sample of %u", wave.bits);
    if (wave.blockAlign < headerBytes)
        throw Refused("Invalid MS ADPCM block size (nBlockAlign)");
    if (extensible)
        throw Refused("MS ADPCM with the extensible header is not supported");
    // Past the 16 common bytes come the extra size (at 16), the samples per block (at 18) and the
    // number of coefficient pairs (at 20); the pairs start at 22.
    if (formatBytes < 22)
        throw Refused("Could not read MS ADPCM format header");
    const std::size_t extraBytes = U16(format + 16);
    std::size_t count = std::min<std::size_t>(U16(format + 20), 256); // a block's predictor is one byte
    // The chunk's real length bounds the reads below; the extra size the file declares must agree
    // with it. Seven pairs need 50 bytes of chunk and an extra size of 32.
    if (formatBytes < 22 + count * 4)
        throw Refused("Could not read custom coefficients in MS ADPCM format header");
    if (extraBytes < 4 + count * 4)
        throw Refused("Invalid MS ADPCM format header (too small)");
    if (count < 7)
        throw Refused("Missing required coefficients in MS ADPCM format header");
    // Kept flat, so pair n is at 2n and 2n + 1. The values are signed: 0xFF00 is -256.
    wave.coefficients.resize(count * 2);
    for (std::size_t i = 0; i < count * 2; ++i) {
        wave.coefficients[i] = std::int16_t(U16(format + 22 + 2 * i));
        if (i < StandardCoefficients.size() && wave.coefficients[i] != StandardCoefficients[i])
            throw Refused("Wrong preset coefficients in MS ADPCM format header");
    }
    // A mono block of 256 bytes has 249 after its header, thus 498 nibbles, and 500 samples with
    // the header's two.
    const std::size_t dataSamples = (wave.blockAlign - headerBytes) * 2 / wave.channels;
    wave.samplesPerBlock = U16(format + 18);
    if (wave.samplesPerBlock == 0)
        wave.samplesPerBlock = dataSamples + 2;
    // The header alone gives two samples, so one is impossible; more than the bytes hold would
    // make the decoder read past the block. Fewer is allowed, and the rest of the block is then
    // not played.
    if (wave.samplesPerBlock == 1 || dataSamples + 2 < wave.samplesPerBlock)
        throw Refused("Invalid number of samples per MS ADPCM block (wSamplesPerBlock)");
    CountBlocks(wave, headerBytes, "Truncated MS ADPCM block");
}

// One sample a channel in the block's header, then the channels take turns
// with four bytes (eight samples) each.
void CheckImaAdpcm(WaveParts& wave, const unsigned char* format, std::size_t formatBytes, bool extensible)
{
    const std::size_t headerBytes = std::size_t(wave.channels) * 4;
    if (wave.bits == 3)
        throw Refused("3-bit IMA ADPCM currently not supported");
    if (wave.bits != 4)
        throw Refused("Invalid IMA ADPCM bits per sample of %u", wave.bits);
    if (wave.blockAlign < headerBytes || wave.blockAlign % 4 != 0)
        throw Refused("Invalid IMA ADPCM block size (nBlockAlign)");
    // Where an extensible header keeps its valid bits, the plain one keeps
    // the samples per block; a file may leave them out.
    if (extensible || (formatBytes >= 20 && U16(format + 16) >= 2))
        wave.samplesPerBlock = U16(format + 18);
    // A turn of four bytes a channel is as long as the header, hence the division by headerBytes.
    // Stereo with blocks of 44 bytes: 36 / 8 = 4 turns, 32 samples, and 4 bytes stay unused.
    const std::size_t dataSamples = (wave.blockAlign - headerBytes) / headerBytes * 8; // whole turns only
    if (wave.samplesPerBlock == 0)
        wave.samplesPerBlock = dataSamples + 1;
    // A smaller number is accepted and DecodeImaBlock stops there; a larger one would take it past
    // the block's end.
    if (dataSamples + 1 < wave.samplesPerBlock)
        throw Refused("Invalid number of samples per IMA ADPCM block (wSamplesPerBlock)");
    CountBlocks(wave, headerBytes, "Truncated IMA ADPCM block");
}

// A file that is no WAV at all, told by what its first bytes lack.
void CheckHeader(const unsigned char* data, std::size_t size)
{
    if (size < 8)
        throw Refused("Could not read RIFF header");
    // Data that starts with WAVE itself, without the RIFF header around it, passes as well.
    if (std::memcmp(data, "RIFF", 4) == 0) {
        if (size < 12)
            throw Refused("Could not read RIFF form type");
        if (std::memcmp(data + 8, "WAVE", 4) != 0)
            throw Refused("RIFF form type is not WAVE (not a Waveform file)");
    } else if (std::memcmp(data, "WAVE", 4) != 0) {
        throw Refused("Could not find RIFF or WAVE identifiers (not a Waveform file)");
    }
}

} // namespace

// No samples are copied: the parts carry the pointer that FindWaveChunks gave, so the memory
// behind it must stay until DecodeWave is done.
WaveParts SplitWave(const unsigned char* data, std::size_t size)
{
    CheckHeader(data, size);
    const WaveChunks chunks = FindWaveChunks(data, size);
    if (chunks.formatAfterData)
        throw Refused("fmt chunk after data chunk in WAVE file");
    if (!chunks.haveFormat)
        throw Refused("Missing fmt chunk in WAVE file");
    if (!chunks.haveData)
        throw Refused("Missing data chunk in WAVE file");
    const unsigned char* format = chunks.format;
    const std::size_t formatBytes = chunks.formatBytes;
    // 14 bytes reach to the end of the block alignment. The bits per sample follow at 14, and are
    // taken as zero when the chunk ends before them.
    if (formatBytes < 14)
        throw Refused("Invalid WAVE fmt chunk length (too small)");
    WaveParts wave;
    wave.tag = std::uint16_t(U16(format));
    wave.channels = std::uint16_t(U16(format + 2));
    wave.rate = U32(format + 4);
    wave.blockAlign = std::uint16_t(U16(format + 12));
    wave.bits = formatBytes >= 16 ? std::uint16_t(U16(format + 14)) : 0;
    wave.data = chunks.data;
    wave.dataBytes = chunks.dataBytes;
    if (formatBytes < 16 && wave.tag == WavePcm)
        throw Refused("Missing wBitsPerSample field in WAVE fmt chunk");
    // An extensible format names its real one in the first two bytes of its
    // sub-format's GUID.
    const bool extensible = wave.tag == WaveExtensible;
    bool known = true;
    if (extensible) {
        // 40 bytes are the 16 common ones, the two of the extra size and the 22 it must declare:
        // valid bits, channel mask and the GUID at 24.
        if (formatBytes < 40 || U16(format + 16) < 22)
            throw Refused("Extensible WAVE header too small");
        wave.channelMask = U32(format + 20);
        const std::uint32_t sub = U32(format + 24);
        known = std::memcmp(format + 28, GuidRest, sizeof GuidRest) == 0
            && (IsLinear(std::uint16_t(sub)) || sub == WaveMsAdpcm || sub == WaveALaw || sub == WaveMuLaw
                || sub == WaveImaAdpcm);
        // Tag 0 leads to the switch's default, where an extensible format is refused with its GUID
        // spelled out.
        wave.tag = known ? std::uint16_t(sub) : 0;
    }
    // The block sizes computed below are divided by the channel count, so zero must be stopped
    // before any of the format checks.
    if (wave.channels == 0)
        throw Refused("Invalid number of channels");
    if (wave.channels > 255)
        throw Refused("Number of channels exceeds limit of 255");
    if (wave.rate == 0)
        throw Refused("Invalid sample rate");
    const bool decodable = known
        && (IsLinear(wave.tag) || wave.tag == WaveALaw || wave.tag == WaveMuLaw || wave.tag == WaveMsAdpcm
            || wave.tag == WaveImaAdpcm);
    // These fields are checked only for a format that can be decoded; another one is better
    // refused by its name than for a field it may rightly leave at zero.
    if (decodable) {
        if (formatBytes < 16)
            throw Refused("Missing wBitsPerSample field in WAVE fmt chunk");
        if (wave.bits == 0)
            throw Refused("Invalid bits per sample");
        if (wave.blockAlign == 0)
            throw Refused("Invalid block alignment");
    }
    switch (decodable ? wave.tag : 0) {
    case WavePcm:
    case WaveFloat: CheckLinear(wave); break;
    case WaveALaw:
    case WaveMuLaw: CheckCompanded(wave); break;
    case WaveMsAdpcm: CheckMsAdpcm(wave, format, formatBytes, extensible); break;
    case WaveImaAdpcm: CheckImaAdpcm(wave, format, formatBytes, extensible); break;
    default:
        if (wave.tag == 0x0050 || wave.tag == 0x0055) // MPEG, MPEG layer 3
            throw Refused("MPEG formats not supported");
        if (extensible)
            throw UnknownGuid(format + 24);
        throw Refused("Unknown WAVE format tag: 0x%04x", wave.tag);
    }
    return wave;
}

namespace {

// Bytes of plain samples decoded at a time.
constexpr std::size_t PieceFrames = 4096;

float LinearSample(const unsigned char* p, std::uint16_t tag, std::uint16_t bits)
{
    if (tag == WaveFloat) {
        // Copied out with memcpy, as the samples may lie at any address and need not be aligned
        // for a float or double.
        double v;
        if (bits == 64) {
            std::memcpy(&v, p, sizeof v);
        } else {
            float f;
            std::memcpy(&f, p, sizeof f);
            v = f;
        }
        // Beyond full scale is clipped on the way out; this keeps the
        // converter's sums finite. An infinity is full scale, as other
        // readers give it; not a number is nothing.
        if (std::isnan(v))
            return 0.0f;
        if (std::isinf(v))
            return v > 0 ? 1.0f : -1.0f;
        return float(std::clamp(v, -2.0, 2.0));
    }
    switch (bits) {
    // 8-bit samples are unsigned with silence at 128: 0 becomes -1 and 255 about 0.992. The wider
    // ones are signed.
    case 8: return (float(p[0]) - 128.0f) / 128.0f;
    case 16: return float(std::int16_t(U16(p))) / 32768.0f;
    case 24:
        // The three bytes go to the top of a 32-bit word, so that the sample's sign bit becomes
        // the word's and the 32-bit scale fits: 00 00 80 gives -1.
        return float(std::int32_t(std::uint32_t(p[0]) << 8 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 24))
            / 2147483648.0f;
    default: return float(std::int32_t(U32(p))) / 2147483648.0f;
    }
}

void DecodeLinear(const WaveParts& wave, FrameSink& sink)
{
    const std::size_t bytes = wave.bits / 8, channels = wave.channels;
    // The same buffer is refilled for each call, so the sink must take what it needs before Frames
    // returns. 10000 frames go out as 4096, 4096 and 1808.
    std::vector<float> piece(PieceFrames * channels);
    for (std::size_t frame = 0; frame < wave.frames; frame += PieceFrames) {
        const std::size_t count = std::min(PieceFrames, wave.frames - frame);
        const unsigned char* p = wave.data + frame * channels * bytes;
        for (std::size_t i = 0; i < count * channels; ++i, p += bytes)
            piece[i] = LinearSample(p, wave.tag, wave.bits);
        sink.Frames(piece.data(), count);
    }
}

// G.711, as 16-bit values.
std::int16_t ALawValue(unsigned char code)
{
    const int v = code ^ 0x55;
    const int exponent = (v >> 4) & 7;
    // The added 8 puts the value in the middle of its step of 16.
    int magnitude = (v & 0x0F) << 4 | 8;
    // Segments 0 and 1 have the same step, so the first shift is by zero. Code 0xAA is 0xFF after
    // the XOR: (0xF8 | 0x100) << 6 = 32256.
    if (exponent > 0)
        magnitude = (magnitude | 0x100) << (exponent - 1);
    return std::int16_t(v & 0x80 ? magnitude : -magnitude);
}

std::int16_t MuLawValue(unsigned char code)
{
    const int v = ~code & 0xFF;
    const int exponent = (v >> 4) & 7;
    const int magnitude = (((v & 0x0F) << 3) + 0x84) << exponent;
    // The code was inverted, so a set top bit now means negative. The bias of 0x84 comes off after
    // the shift: code 0xFF gives 0, and code 0x00 gives 132 - 32256 = -32124.
    return std::int16_t(v & 0x80 ? 0x84 - magnitude : magnitude - 0x84);
}

void DecodeCompanded(const WaveParts& wave, FrameSink& sink)
{
    // There are only 256 codes, so each is expanded once and the loop below just looks samples up.
    std::array<float, 256> table{};
    for (int code = 0; code < 256; ++code)
        table[std::size_t(code)] = float(wave.tag == WaveALaw ? ALawValue((unsigned char)code)
                                                              : MuLawValue((unsigned char)code))
            / 32768.0f;
    const std::size_t channels = wave.channels;
    std::vector<float> piece(PieceFrames * channels);
    for (std::size_t frame = 0; frame < wave.frames; frame += PieceFrames) {
        const std::size_t count = std::min(PieceFrames, wave.frames - frame);
        const unsigned char* p = wave.data + frame * channels;
        for (std::size_t i = 0; i < count * channels; ++i)
            piece[i] = table[p[i]];
        sink.Frames(piece.data(), count);
    }
}

std::int16_t Clamped16(int v) { return std::int16_t(std::clamp(v, -32768, 32767)); }

constexpr std::array<int, 89> ImaSteps = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// Indexed by the nibble without its sign bit: small changes shrink the step slowly, large ones
// grow it fast.
constexpr std::array<int, 8> ImaIndexSteps = {-1, -1, -1, -1, 2, 4, 6, 8};

// One channel's running state. The index must be within 0 to 88 before Next is called;
// DecodeImaBlock clamps the first one and Next each later one.
struct ImaChannel {
    int sample;
    int index;
    std::int16_t Next(unsigned nibble)
    {
        const int step = ImaSteps[std::size_t(index)];
        // Each part is shifted, and so rounded down, on its own; a single multiplication would
        // give other samples. With step 7 and nibble 7 the delta is 0 + 7 + 3 + 1 = 11, where 7 *
        // 15 / 8 is 13.
        int delta = step >> 3;
        if (nibble & 4)
            delta += step;
        if (nibble & 2)
            delta += step >> 1;
        if (nibble & 1)
            delta += step >> 2;
        sample = Clamped16(nibble & 8 ? sample - delta : sample + delta);
        index = std::clamp(index + ImaIndexSteps[nibble & 7], 0, 88);
        return std::int16_t(sample);
    }
};

void DecodeImaBlock(const WaveParts& wave, const unsigned char* block, std::size_t frames,
                    std::vector<std::int16_t>& out)
{
    const std::size_t channels = wave.channels;
    std::vector<ImaChannel> state(channels);
    for (std::size_t c = 0; c < channels; ++c) {
        const unsigned char* h = block + 4 * c;
        // The index byte comes from the file and is read as signed: 0xFF is -1 and becomes 0, 100
        // becomes 88.
        state[c] = {std::int16_t(U16(h)), std::clamp(int(static_cast<signed char>(h[2])), 0, 88)};
        out[c] = std::int16_t(state[c].sample);
    }
    const unsigned char* p = block + 4 * channels;
    // Frame 0 came from the header. With 12 frames the turns start at 1 and 9, and the second
    // gives only 3 samples a channel.
    for (std::size_t first = 1; first < frames; first += 8) {
        const std::size_t count = std::min<std::size_t>(8, frames - first);
        // Each channel's four bytes are passed over even when fewer than eight samples are wanted.
        // The low nibble comes first: byte 0x21 gives 1, then 2.
        for (std::size_t c = 0; c < channels; ++c, p += 4)
            for (std::size_t i = 0; i < count; ++i)
                out[(first + i) * channels + c] = state[c].Next(unsigned(p[i / 2] >> (4 * (i & 1))) & 0x0F);
    }
}

// Factors in 256ths: 230 shrinks the delta to about 0.9 of itself, 768 triples it.
constexpr std::array<int, 16> MsAdaptation = {230, 230, 230, 230, 307, 409, 512, 614,
                                              768, 614, 512, 409, 307, 230, 230, 230};

void DecodeMsBlock(const WaveParts& wave, const unsigned char* block, std::size_t frames,
                   std::vector<std::int16_t>& out)
{
    const std::size_t channels = wave.channels;
    struct Channel {
        int coefficient1, coefficient2, delta;
    };
    std::vector<Channel> state(channels);
    const std::size_t pairs = wave.coefficients.size() / 2;
    for (std::size_t c = 0; c < channels; ++c) {
        const std::size_t predictor = block[c];
        // Predictors lie in the sample data, which SplitWave does not look into, so this can throw
        // after the sink has already had the frames of earlier blocks.
        if (predictor >= pairs)
            throw Refused("Invalid MS ADPCM coefficient index in block header");
        state[c] = {wave.coefficients[2 * predictor], wave.coefficients[2 * predictor + 1],
                    int(U16(block + channels + 2 * c))};
        // The later of the two samples comes first.
        out[channels + c] = std::int16_t(U16(block + 3 * channels + 2 * c));
        out[c] = std::int16_t(U16(block + 5 * channels + 2 * c));
    }
    const unsigned char* p = block + 7 * channels;
    std::size_t nibble = 0;
    // Counts samples, not frames, so i % channels is the channel and i - channels its previous
    // sample. A block of two frames skips the loop.
    for (std::size_t i = 2 * channels; i < frames * channels; ++i, ++nibble) {
        Channel& s = state[i % channels];
        // The high nibble comes first here, the other way round from IMA.
        const unsigned code = (nibble & 1) ? p[nibble / 2] & 0x0F : p[nibble / 2] >> 4;
        const int error = int(code) - (code >= 8 ? 16 : 0);
        // With the pair 512, -256 and the last samples 100 and, before it, 90, this is (51200 -
        // 23040) / 256 = 110.
        const int predicted = (out[i - channels] * s.coefficient1 + out[i - 2 * channels] * s.coefficient2) / 256;
        out[i] = Clamped16(predicted + s.delta * error);
        // Adapted only after the sample has used the old delta. Code 7 takes 100 to 239; the floor
        // of 16 keeps the delta from shrinking to zero, where it would stay.
        s.delta = std::clamp(s.delta * MsAdaptation[code] / 256, 16, 65535);
    }
}

void DecodeAdpcm(const WaveParts& wave, FrameSink& sink)
{
    const std::size_t channels = wave.channels;
    // Room for two frames at least, because DecodeMsBlock stores both header samples without
    // looking at the frame count.
    std::vector<std::int16_t> block(std::max<std::size_t>(wave.samplesPerBlock, 2) * channels);
    std::vector<float> piece(wave.samplesPerBlock * channels);
    for (std::size_t at = 0; at < wave.dataBytes; at += wave.blockAlign) {
        const std::size_t bytes = std::min<std::size_t>(wave.blockAlign, wave.dataBytes - at);
        // The same rule as in CountBlocks, so the frames handed to the sink add up to wave.frames.
        // A tail shorter than a header has none and ends the loop.
        const std::size_t frames = bytes == wave.blockAlign ? wave.samplesPerBlock : PartialBlockFrames(wave, bytes);
        if (frames == 0)
            break;
        if (wave.tag == WaveImaAdpcm)
            DecodeImaBlock(wave, wave.data + at, frames, block);
        else
            DecodeMsBlock(wave, wave.data + at, frames, block);
        std::transform(block.begin(), block.begin() + std::ptrdiff_t(frames * channels), piece.begin(),
                       [](std::int16_t s) { return float(s) / 32768.0f; });
        sink.Frames(piece.data(), frames);
    }
}

} // namespace

// Any tag not named here is decoded as ADPCM, which holds only because SplitWave lets no other
// through. MS ADPCM may still throw midway.
void DecodeWave(const WaveParts& wave, FrameSink& sink)
{
    switch (wave.tag) {
    case WavePcm:
    case WaveFloat: return DecodeLinear(wave, sink);
    case WaveALaw:
    case WaveMuLaw: return DecodeCompanded(wave, sink);
    default: return DecodeAdpcm(wave, sink);
    }
}

} // namespace lumarek
