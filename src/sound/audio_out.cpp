// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "audio_out.h"

#include "sdl_hints.h"
#include "start_sound_file.h"

#include <SDL.h>

#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

namespace lumarek {

namespace {

// SDL's audio functions are not made to be called from two threads at once;
// a session left waiting for a stopped server keeps it, and later sessions
// wait behind it as they would for the server itself.
std::mutex sdlAudio;
// A session that ends while its stream opens lets it go a moment later, on
// its own thread; some of SDL's drivers (the dummy one) keep one stream at a
// time, so the next session's stream waits for that one to go. Held by the
// session thread from its open to its close.
std::mutex sdlStream;

// A stream through SDL's audio device, whose callback the mixer answers.
class SdlDevice final : public SoundDevice {
public:
    std::string Open(VoiceMixer& mixer) override
    {
        std::unique_lock stream(sdlStream);
        const std::lock_guard sdl(sdlAudio);
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return SDL_GetError();
        SDL_AudioSpec want = ProgramStreamSpec(Mix, &mixer);
        SDL_AudioSpec have{};
        id_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (id_ == 0) {
            std::string error = SDL_GetError();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return error;
        }
        SDL_PauseAudioDevice(id_, 0);
        stream.release(); // until Close
        return {};
    }
    // SDL stops a device the server has removed, or that went.
    bool Playing() override { return SDL_GetAudioDeviceStatus(id_) == SDL_AUDIO_PLAYING; }
    void Close() override
    {
        {
            const std::lock_guard sdl(sdlAudio);
            SDL_CloseAudioDevice(std::exchange(id_, 0));
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
        sdlStream.unlock();
    }
    // What the server is asked to keep queued (ChooseServerLatency).
    Nanos HeardAfterAsk() const override { return std::chrono::milliseconds(AudioOut::ServerLatencyMs); }
    void ThreadEnds() override { SDL_TLSCleanup(); } // SDL's error text of the thread, which it does not free

private:
    static void Mix(void* mixer, Uint8* stream, int bytes)
    {
        const int frames = bytes / int(sizeof(std::int16_t)) / AudioOut::Channels;
        static_cast<VoiceMixer*>(mixer)->Render(reinterpret_cast<std::int16_t*>(stream), frames, SteadyNow());
    }

    SDL_AudioDeviceID id_ = 0;
};

} // namespace

AudioOut::AudioOut() : SoundSession(std::make_unique<SdlDevice>(), SampleRate, Channels) {}

void AudioOut::ChooseServerLatency()
{
    setenv("PULSE_LATENCY_MSEC", std::to_string(ServerLatencyMs).c_str(), 0);
}

void AudioOut::Open(const std::string& soundFile)
{
    BeginOpen(soundFile);
    FinishOpen();
}

void AudioOut::BeginOpen(const std::string& soundFile)
{
    SetSdlHints();
    soundFile_ = soundFile;
    SoundSession::BeginOpen();
}

void AudioOut::FinishOpen()
{
    std::string fileError;
    std::shared_ptr<const StartSound> sound;
    try {
        sound = ReadStartSound(soundFile_, SampleRate, Channels);
    } catch (const std::runtime_error& error) {
        fileError = error.what();
    }
    SetStartSound(sound);
    if (const std::string deviceError = SoundSession::FinishOpen(); !deviceError.empty())
        throw std::runtime_error(deviceError);
    if (!fileError.empty())
        throw std::runtime_error(fileError);
}

} // namespace lumarek
