// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "start_sound_decode.h"

#include "codec_decode.h"
#include "wave_decode.h"

#include "files/wave_check.h"
#include "sound/voice_mixer.h"

#include <algorithm>
#include <stdexcept>

namespace lumarek {

// Turns a WAV file, or its bytes in memory, into the shared start sound at the output's rate.
// Reading only loads the bytes and hands them on to decoding, which checks them, splits them,
// decodes to floats and resamples, in that order. A sound left with no samples is refused rather
// than returned.
std::shared_ptr<const StartSound> ReadStartSound(const std::string& fileName, int rate, int channels)
{
    const std::vector<unsigned char> bytes = ReadSoundFile(fileName);
    return DecodeStartSound(bytes.data(), bytes.size(), fileName, rate, channels);
}

std::shared_ptr<const StartSound> DecodeStartSound(const unsigned char* bytes, std::size_t size,
                                                   const std::string& name, int rate, int channels)
{
    // Chunk sizes and the rate are checked before anything is allocated for them.
    CheckSoundBytes(bytes, size, name);
    const WaveParts wave = SplitWave(bytes, size);
    const std::vector<float> decoded = IsLinear(wave) ? DecodeLinear(wave) : FromPcm16(DecodeWithSystemCodec(wave));
    std::vector<std::int16_t> samples = ToOutput(decoded, wave.channels, int(wave.rate), rate, channels);
    if (samples.empty())
        throw std::runtime_error(NoSamplesText(name));
    // ToOutput keeps the same smaller count, so this is how many channels the samples interleave:
    // 1 for a mono file on a stereo output.
    const int kept = std::min<int>(wave.channels, channels);
    return std::make_shared<const StartSound>(std::move(samples), kept);
}

} // namespace lumarek
