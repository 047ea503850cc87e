// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "start_sound_file.h"

#include "output_converter.h"
#include "wave_decode.h"

#include "files/wave_check.h"

#include <stdexcept>
#include <vector>

namespace lumarek {

// Turns a WAV file, or its bytes already in memory, into a start sound that is not changed
// afterwards; both ways share one decoding path.
std::shared_ptr<const StartSound> ReadStartSound(const std::string& file, int sampleRate, int channels)
{
    const std::vector<unsigned char> bytes = ReadSoundFile(file);
    return DecodeStartSound(bytes.data(), bytes.size(), file, sampleRate, channels);
}

std::shared_ptr<const StartSound> DecodeStartSound(const unsigned char* bytes, std::size_t size,
                                                   const std::string& name, int sampleRate, int channels)
{
    // Chunk sizes and the rate are checked before anything is allocated for them.
    CheckSoundBytes(bytes, size, name);
    const WaveParts wave = SplitWave(bytes, size);
    // The mixer reads a start sound's first frame before comparing its position with Frames(), so
    // one without frames must stop here.
    if (wave.frames == 0)
        throw std::runtime_error(NoSamplesText(name));
    OutputConverter converter(wave.channels, int(wave.rate), channels, sampleRate, wave.frames, wave.channelMask);
    DecodeWave(wave, converter);
    // The count must be the converter's output channels: 960 interleaved samples over 2 channels
    // make 480 frames.
    return std::make_shared<const StartSound>(converter.Finish(), channels);
}

} // namespace lumarek
