// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "audio_out.h"

#include "core/error_text.h"
#include "files/safe_read.h"
#include "files/wave_check.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace lumarek {

namespace {

constexpr int StartChannel = 0;
constexpr std::size_t MaxSoundFileBytes = 256 * 1024 * 1024;
constexpr int SampleRate = 44100;

void MixBeeps(void* mixer, Uint8* stream, int bytes)
{
    auto* beeps = static_cast<VoiceMixer*>(mixer);
    const int frames = bytes / int(sizeof(std::int16_t)) / beeps->Channels();
    beeps->Render(reinterpret_cast<std::int16_t*>(stream), frames, SteadyNow());
}

// The loudest sample of the loaded sound, 0..1, in the device's S16 format.
float PeakOf(const Mix_Chunk& chunk)
{
    const auto* samples = reinterpret_cast<const std::int16_t*>(chunk.abuf);
    const std::size_t count = chunk.alen / sizeof(std::int16_t);
    int peak = 0;
    for (std::size_t i = 0; i < count; ++i)
        peak = std::max(peak, std::abs(int(samples[i])));
    return float(peak) / 32768.0f;
}

std::runtime_error SdlError()
{
    return std::runtime_error(Mix_GetError());
}

} // namespace

AudioOut::~AudioOut()
{
    if (opening_.joinable())
        opening_.join();
    if (!deviceOpen_)
        return;
    Mix_HookMusic(nullptr, nullptr);
    Mix_HaltChannel(-1);
    if (startSound_)
        Mix_FreeChunk(startSound_);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioOut::ChooseServerLatency()
{
#ifndef _WIN32
    setenv("PULSE_LATENCY_MSEC", std::to_string(ServerLatencyMs).c_str(), 0);
#endif
}

void AudioOut::OpenDevice()
{
    if (deviceOpen_)
        return;
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Lumarek");
    // SDL would turn SIGINT and SIGTERM into events that nobody reads, and
    // the program could then no longer be ended by the system.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A sound cut short is refused rather than played as far as it goes.
    SDL_SetHint(SDL_HINT_WAVE_TRUNCATION, "strict");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        throw SdlError();
    if (Mix_OpenAudio(SampleRate, AUDIO_S16SYS, 2, BufferFrames) != 0) {
        const std::runtime_error error = SdlError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        throw error;
    }
    deviceOpen_ = true;
    Mix_AllocateChannels(1);
    Mix_ReserveChannels(1);
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&frequency, &format, &channels);
    beeps_ = std::make_unique<VoiceMixer>(frequency, channels, BeepLead);
    beeps_->observer.store(observer_.load());
    Mix_HookMusic(MixBeeps, beeps_.get());
}

void AudioOut::Open(const std::string& soundFile)
{
    BeginOpen(soundFile);
    FinishOpen();
}

void AudioOut::BeginOpen(const std::string& soundFile)
{
    if (opening_.joinable())
        opening_.join();
    opening_ = std::thread([this, soundFile] {
        try {
            OpenDevice();
            LoadStartSound(soundFile);
        } catch (...) {
            openError_ = std::current_exception();
        }
        SDL_TLSCleanup(); // SDL's error text of this thread, which it does not own
    });
}

void AudioOut::FinishOpen()
{
    if (opening_.joinable())
        opening_.join();
    if (openError_)
        std::rethrow_exception(std::exchange(openError_, nullptr));
}

void AudioOut::LoadStartSound(const std::string& soundFile)
{
    if (startSound_) { // opened again: the old sound goes
        Mix_HaltChannel(StartChannel);
        Mix_FreeChunk(std::exchange(startSound_, nullptr));
    }
    // Read whole, so that its chunks are checked before SDL allocates for them.
    const FileBytes file = ReadRegularFile(soundFile, MaxSoundFileBytes);
    if (file.status == ReadStatus::CannotOpen)
        throw std::runtime_error(CannotOpenText(soundFile));
    if (file.status == ReadStatus::TooLarge)
        throw std::runtime_error("WAVE file too long to hold in memory");
    const std::vector<unsigned char>& bytes = file.bytes;
    if (const std::string problem = WaveProblem(bytes.data(), bytes.size()); !problem.empty())
        throw std::runtime_error(problem);
    if (bytes.empty())
        throw std::runtime_error("The sound " + soundFile + " is empty");
    Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), int(bytes.size())), 1);
    if (!chunk)
        throw std::runtime_error(LibraryErrorText(Mix_GetError(), soundFile));
    if (chunk->alen == 0) {
        Mix_FreeChunk(chunk);
        throw std::runtime_error("The sound " + soundFile + " holds no samples");
    }
    // Half of full scale is the start sound's, the other half the beeps'.
    const float peak = PeakOf(*chunk);
    if (peak > 0)
        Mix_VolumeChunk(chunk, std::clamp(int(MIX_MAX_VOLUME * (1.0f - VoiceMixer::Budget) / peak), 1, MIX_MAX_VOLUME));
    startSound_ = chunk;
}

void AudioOut::PlayStartSound()
{
    if (!startSound_ || StartSoundPlaying())
        return;
    if (observer_.load()) {
        // The mixer drops a channel's effects when its sound ends.
        startReported_.store(false);
        Mix_RegisterEffect(StartChannel, StartSoundMixed, nullptr, this);
    }
    if (Mix_PlayChannel(StartChannel, startSound_, 0) < 0)
        throw SdlError();
}

void AudioOut::StartSoundMixed(int, void*, int, void* self)
{
    // Called for every buffer the sound is in; only the first one counts.
    auto* audio = static_cast<AudioOut*>(self);
    if (audio->startReported_.exchange(true))
        return;
    if (MixObserver* observer = audio->observer_.load())
        observer->StartSoundStarted(SteadyNow(), 0); // SDL starts it at a buffer's first frame
}

void AudioOut::SetMixObserver(MixObserver* observer)
{
    observer_.store(observer);
    if (beeps_)
        beeps_->observer.store(observer);
}

bool AudioOut::StartSoundPlaying() const
{
    return startSound_ && Mix_Playing(StartChannel) != 0;
}

void AudioOut::SimpleBeep(BeepTime at)
{
#ifdef _WIN32
    (void)at;
    MessageBeep(0xFFFFFFFF);
#else
    if (beeps_)
        beeps_->Schedule(Beep::Simple, at);
#endif
}

void AudioOut::DefaultBeep(BeepTime at)
{
#ifdef _WIN32
    (void)at;
    MessageBeep(MB_OK);
#else
    if (beeps_)
        beeps_->Schedule(Beep::Default, at);
#endif
}

} // namespace lumarek
