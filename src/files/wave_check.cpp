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

constexpr std::uint32_t MinRate = 1000;
constexpr std::uint32_t MaxRate = 768000;
constexpr double OutputRate = 44100;
constexpr double MaxOutputBytes = 256.0 * 1024 * 1024; // about 25 minutes at 16-bit stereo
constexpr std::size_t MaxSoundFileBytes = 256 * 1024 * 1024;
constexpr const char* TooLongText = "WAVE file too long to hold in memory";

enum Format : std::uint32_t { MsAdpcm = 2, ImaAdpcm = 0x11, Extensible = 0xfffe };

// Where the chunks begin, as the sound library finds them: after the RIFF
// header, or right after "WAVE" in the files that leave the RIFF header out.
// 0 when it would not read the file at all.
std::size_t FirstChunk(const unsigned char* data, std::size_t size)
{
    if (size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WAVE", 4) == 0)
        return 12;
    if (size >= 4 && std::memcmp(data, "WAVE", 4) == 0)
        return 4;
    return 0;
}

} // namespace

std::string WaveProblem(const unsigned char* data, std::size_t size)
{
    const std::size_t firstChunk = FirstChunk(data, size);
    if (firstChunk == 0)
        return {};
    std::uint32_t format = 0, channels = 0, rate = 0, blockAlign = 0;
    std::uint64_t dataBytes = 0;
    bool sawFormat = false, haveFormat = false, sawData = false;
    for (std::size_t at = firstChunk; at + 8 <= size;) {
        const std::uint64_t length = U32(data + at + 4);
        const std::string id(reinterpret_cast<const char*>(data + at), 4);
        if (length > size - (at + 8))
            return "WAVE " + id + " chunk runs past the end of the file";
        // The library goes by the first format and the first data chunk and
        // ignores any later ones, so the check must judge those same two.
        if (id == "fmt " && !sawFormat) {
            sawFormat = true;
            if (length >= 16) {
                format = U16(data + at + 8);
                channels = U16(data + at + 10);
                rate = U32(data + at + 12);
                blockAlign = U16(data + at + 20);
                if (format == Extensible && length >= 40)
                    format = U16(data + at + 32); // the sub-format's tag
                haveFormat = true;
            }
        } else if (id == "data" && !sawData) {
            sawData = true;
            dataBytes = length;
        }
        at += 8 + length + (length & 1);
    }
    if (!haveFormat)
        return {};
    if (rate < MinRate || rate > MaxRate)
        return "Unsupported WAVE sample rate: " + std::to_string(rate) + " Hz";
    if (channels == 0 || blockAlign == 0)
        return {};
    // Frames the data holds: whole blocks, or two samples a byte for ADPCM.
    const bool adpcm = format == MsAdpcm || format == ImaAdpcm;
    const double frames = adpcm ? 2.0 * double(dataBytes) / channels : double(dataBytes) / blockAlign;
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
    return std::move(read.bytes);
}

void CheckSoundBytes(const unsigned char* data, std::size_t size, const std::string& name)
{
    if (const std::string problem = WaveProblem(data, size); !problem.empty())
        throw std::runtime_error(problem);
    if (size == 0)
        throw std::runtime_error("The sound " + name + " is empty");
}

std::string NoSamplesText(const std::string& name) { return "The sound " + name + " holds no samples"; }

} // namespace lumarek
