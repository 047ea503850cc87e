// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

// Any bytes as the start sound, through the whole of the program's own
// path (the safe read, the check, the decoders, the converter) and into the
// mix: it either gives every frame in the output's format and plays to its
// end, or an error text.
#include "sound/audio_out.h"
#include "sound/output_converter.h"
#include "sound/start_sound_file.h"
#include "sound/wave_decode.h"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// The input as a file by name, kept in memory: nothing is left on the disk,
// however the run ends.
const std::string& InputFile(const std::uint8_t* data, std::size_t size)
{
    static const int file = memfd_create("lumarek-fuzz.wav", MFD_CLOEXEC);
    static const std::string path = "/proc/self/fd/" + std::to_string(file);
    if (file < 0 || ftruncate(file, 0) != 0)
        std::abort();
    for (std::size_t done = 0; done < size;) {
        const ssize_t wrote = pwrite(file, data + done, size - done, off_t(done));
        if (wrote <= 0)
            std::abort();
        done += std::size_t(wrote);
    }
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using lumarek::AudioOut;
    try {
        const auto sound = lumarek::ReadStartSound(InputFile(data, size), AudioOut::SampleRate, AudioOut::Channels);
        // Every frame of the file, in the output's channels.
        const lumarek::WaveParts wave = lumarek::SplitWave(data, size);
        if (sound->channels != AudioOut::Channels
            || sound->Frames()
                != lumarek::OutputConverter::OutputFrames(wave.frames, int(wave.rate), AudioOut::SampleRate)
            || sound->samples.size() != sound->Frames() * AudioOut::Channels)
            std::abort();
        lumarek::VoiceMixer mixer(AudioOut::SampleRate, AudioOut::Channels, lumarek::Nanos(0));
        mixer.SetStartSound(sound);
        const lumarek::BeepTime now{lumarek::Nanos(0), lumarek::Nanos(0)};
        mixer.ScheduleStartSound(now);
        mixer.Schedule(lumarek::Beep::Simple, now);
        std::vector<std::int16_t> buffer(std::size_t(AudioOut::BufferFrames) * AudioOut::Channels);
        for (std::size_t done = 0; done < sound->Frames() + AudioOut::SampleRate && mixer.StartSoundPlaying();
             done += AudioOut::BufferFrames)
            mixer.Render(buffer.data(), AudioOut::BufferFrames, lumarek::Nanos(0));
        if (mixer.StartSoundPlaying())
            std::abort(); // it must have ended with its last sample
    } catch (const std::runtime_error& error) {
        if (std::string(error.what()).empty())
            std::abort();
    }
    return 0;
}
