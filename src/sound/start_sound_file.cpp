// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "start_sound_file.h"

#include "core/error_text.h"
#include "files/wave_check.h"

#include <SDL.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace lumarek {

namespace {

std::runtime_error SdlError(const std::string& name) { return std::runtime_error(LibraryErrorText(SDL_GetError(), name)); }

} // namespace

void SetSdlHints()
{
    // The sound server lists the stream under the program's name.
    SDL_SetHint(SDL_HINT_APP_NAME, "Lumarek");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Lumarek");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "Lumarek");
    // SDL would turn SIGINT and SIGTERM into events that nobody reads, and
    // the program could then no longer be ended by the system.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A sound cut short is refused rather than played as far as it goes.
    SDL_SetHint(SDL_HINT_WAVE_TRUNCATION, "strict");
}

std::shared_ptr<const StartSound> ReadStartSound(const std::string& file, int sampleRate, int channels)
{
    const std::vector<unsigned char> bytes = ReadSoundFile(file);
    return DecodeStartSound(bytes.data(), bytes.size(), file, sampleRate, channels);
}

std::shared_ptr<const StartSound> DecodeStartSound(const unsigned char* bytes, std::size_t size,
                                                   const std::string& name, int sampleRate, int channels)
{
    CheckSoundBytes(bytes, size, name);
    SetSdlHints();
    SDL_AudioSpec fileFormat{};
    Uint8* wave = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV_RW(SDL_RWFromConstMem(bytes, int(size)), 1, &fileFormat, &wave, &length))
        throw SdlError(name);
    const std::unique_ptr<Uint8, decltype(&SDL_FreeWAV)> owned(wave, SDL_FreeWAV);
    const auto noSamples = [&] { return std::runtime_error(NoSamplesText(name)); };
    if (length == 0)
        throw noSamples();
    const std::unique_ptr<SDL_AudioStream, decltype(&SDL_FreeAudioStream)> converter(
        SDL_NewAudioStream(fileFormat.format, fileFormat.channels, fileFormat.freq, AUDIO_S16SYS, Uint8(channels), sampleRate),
        SDL_FreeAudioStream);
    if (!converter || SDL_AudioStreamPut(converter.get(), wave, int(length)) != 0
        || SDL_AudioStreamFlush(converter.get()) != 0)
        throw SdlError(name);
    std::vector<std::int16_t> samples(std::size_t(SDL_AudioStreamAvailable(converter.get())) / sizeof(std::int16_t));
    const int got = samples.empty() ? 0 : SDL_AudioStreamGet(converter.get(), samples.data(), int(samples.size() * sizeof(std::int16_t)));
    if (got < 0)
        throw SdlError(name);
    samples.resize(std::size_t(got) / sizeof(std::int16_t) / std::size_t(channels) * std::size_t(channels));
    if (samples.empty())
        throw noSamples();
    return std::make_shared<const StartSound>(std::move(samples), channels);
}

} // namespace lumarek
