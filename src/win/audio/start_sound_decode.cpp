// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "start_sound_decode.h"

#include "codec_decode.h"
#include "wave_decode.h"

#include "files/safe_read.h"
#include "files/wave_check.h"
#include "sound/voice_mixer.h"

#include <algorithm>
#include <stdexcept>

namespace lumarek {

namespace {

constexpr std::size_t MaxSoundFileBytes = 256 * 1024 * 1024;

} // namespace

std::shared_ptr<const StartSound> ReadStartSound(const std::string& fileName, int rate, int channels)
{
    const FileBytes file = ReadRegularFile(fileName, MaxSoundFileBytes);
    if (file.status == ReadStatus::CannotOpen)
        throw std::runtime_error(CannotOpenText(fileName));
    if (file.status == ReadStatus::TooLarge)
        throw std::runtime_error("WAVE file too long to hold in memory");
    return DecodeStartSound(file.bytes.data(), file.bytes.size(), fileName, rate, channels);
}

std::shared_ptr<const StartSound> DecodeStartSound(const unsigned char* bytes, std::size_t size,
                                                   const std::string& name, int rate, int channels)
{
    // Chunk sizes and the rate are checked before anything is allocated for them.
    if (const std::string problem = WaveProblem(bytes, size); !problem.empty())
        throw std::runtime_error(problem);
    if (size == 0)
        throw std::runtime_error("The sound " + name + " is empty");
    const WaveParts wave = SplitWave(bytes, size);
    const std::vector<float> decoded = IsLinear(wave) ? DecodeLinear(wave) : FromPcm16(DecodeWithSystemCodec(wave));
    std::vector<std::int16_t> samples = ToOutput(decoded, wave.channels, int(wave.rate), rate, channels);
    if (samples.empty())
        throw std::runtime_error("The sound " + name + " holds no samples");
    const int kept = std::min<int>(wave.channels, channels);
    return std::make_shared<const StartSound>(std::move(samples), kept);
}

} // namespace lumarek
