// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "wave_check.h"

#include "little_endian.h"
#include "safe_read.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace lumarek {

namespace {

// Reads a sound file whole under a size cap and judges its WAVE headers before a decoder sees
// them. FindWaveChunks walks the chunk list and records where the format and data lie; WaveProblem
// turns that into an error text or an empty string, and CheckSoundBytes throws that text. Input
// that is not WAVE passes through without complaint unless it is empty.
constexpr std::uint32_t MinRate = 1000;
constexpr std::uint32_t MaxRate = 768000;
constexpr double OutputRate = 44100;
constexpr double MaxOutputBytes = 256.0 * 1024 * 1024; // about 25 minutes at 16-bit stereo
constexpr std::size_t MaxSoundFileBytes = 256 * 1024 * 1024;
constexpr const char* TooLongText = "WAVE file too long to hold in memory";

} // namespace

std::string PrintedChunkId(const unsigned char* id)
{
    static const char Hex[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < 4; ++i) {
        const unsigned char c = id[i];
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            text += char(c);
        } else {
            text += "\\x";
            // A newline byte, 0x0a, comes out as the four characters \x0a.
            text += Hex[c >> 4];
            text += Hex[c & 15];
        }
    }
    return text;
}

WaveChunks FindWaveChunks(const unsigned char* bytes, std::size_t size)
{
    WaveChunks chunks;
    std::size_t at = 0;
    if (size >= 12 && std::memcmp(bytes, "RIFF", 4) == 0 && std::memcmp(bytes + 8, "WAVE", 4) == 0) {
        chunks.riff = true;
        at = 12;
    } else if (size >= 4 && std::memcmp(bytes, "WAVE", 4) == 0) {
        at = 4; // the library reads these too, with the chunks right after "WAVE"
    } else {
        return chunks;
    }
    chunks.wave = true;
    // The search ends with the two chunks found: what follows (a tagger's
    // ID3 tail, padding) is never read, so it cannot refuse the file.
    while (at + 8 <= size && chunks.cutChunk.empty() && !(chunks.haveFormat && chunks.haveData)) {
        const std::string id(reinterpret_cast<const char*>(bytes + at), 4);
        std::size_t length = U32(bytes + at + 4);
        if (length > size - (at + 8)) {
            chunks.cutChunk = PrintedChunkId(bytes + at);
            length = size - (at + 8);
        }
        if (id == "fmt " && !chunks.haveFormat) {
            chunks.haveFormat = true;
            chunks.formatAfterData = chunks.haveData;
            chunks.format = bytes + at + 8;
            chunks.formatBytes = length;
        } else if (id == "data" && !chunks.haveData) {
            chunks.haveData = true;
            chunks.dataCut = !chunks.cutChunk.empty();
            chunks.data = bytes + at + 8;
            chunks.dataBytes = length;
        }
        at += 8 + length + (length & 1);
    }
    return chunks;
}

std::string WaveProblem(const unsigned char* data, std::size_t size)
{
    const WaveChunks chunks = FindWaveChunks(data, size);
    if (!chunks.wave)
        return {};
    // Samples cut short (or a size of 0xFFFFFFFF, from a writer that never
    // came back to fill it in) play as far as the file holds them.
    if (!chunks.cutChunk.empty() && !chunks.dataCut)
        return "WAVE " + chunks.cutChunk + " chunk runs past the end of the file";
    if (!chunks.haveFormat || chunks.formatBytes < 16)
        return {};
    const unsigned char* fmt = chunks.format;
    std::uint32_t format = U16(fmt);
    const std::uint32_t channels = U16(fmt + 2), rate = U32(fmt + 4), blockAlign = U16(fmt + 12);
    if (format == WaveExtensible && chunks.formatBytes >= 40)
        format = U16(fmt + 24); // the sub-format's tag
    if (rate < MinRate || rate > MaxRate)
        return "Unsupported WAVE sample rate: " + std::to_string(rate) + " Hz";
    if (channels == 0 || blockAlign == 0)
        return {};
    // Frames the data holds: whole blocks, or two samples a byte for ADPCM.
    const bool adpcm = format == WaveMsAdpcm || format == WaveImaAdpcm;
    const double frames = adpcm ? 2.0 * double(chunks.dataBytes) / channels : double(chunks.dataBytes) / blockAlign;
    if (frames * (OutputRate / rate) * 4 > MaxOutputBytes)
        return TooLongText;
    return {};
}

std::vector<unsigned char> ReadSoundFile(const std::string& name)
{
    FileBytes read = ReadRegularFile(name, MaxSoundFileBytes);
    if (read.status == ReadStatus::CannotOpen)
        throw std::runtime_error(CannotOpenText(name));
    if (read.status == ReadStatus::TooLarge)
        throw std::runtime_error(TooLongText);
    // A member of a local is not moved implicitly on return, so without std::move the whole file
    // would be copied.
    return std::move(read.bytes);
}

void CheckSoundBytes(const unsigned char* data, std::size_t size, const std::string& name)
{
    // Zero bytes get through this check as "not WAVE", which is why emptiness is tested separately
    // below.
    if (const std::string problem = WaveProblem(data, size); !problem.empty())
        throw std::runtime_error(problem);
    if (size == 0)
        throw std::runtime_error("The sound " + name + " is empty");
}

std::string NoSamplesText(const std::string& name) { return "The sound " + name + " holds no samples"; }

} // namespace lumarek
