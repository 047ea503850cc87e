// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "alsa_device.h"

#include "sound/voice_mixer.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace lumarek {

namespace {

constexpr unsigned Rate = 44100;
constexpr int Channels = 2;

// libasound writes what went wrong to the terminal as well; the program
// says it in its own box.
void Quiet(const char*, int, const char*, int, const char*, ...) {}

std::string CardError(int error) { return std::string("The sound card cannot be opened: ") + snd_strerror(error); }

struct Pcm {
    snd_pcm_t* pcm = nullptr;
    ~Pcm()
    {
        if (pcm)
            snd_pcm_close(pcm);
    }
};

int Configure(snd_pcm_t* pcm)
{
    if (const int error = snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, Channels, Rate,
                                             1, AlsaDevice::BufferMs * 1000);
        error < 0)
        return error;
    // Timestamps on the steady clock, taken where the card's position is read.
    snd_pcm_sw_params_t* software = nullptr;
    snd_pcm_sw_params_alloca(&software);
    if (const int error = snd_pcm_sw_params_current(pcm, software); error < 0)
        return error;
    snd_pcm_sw_params_set_tstamp_mode(pcm, software, SND_PCM_TSTAMP_ENABLE);
    snd_pcm_sw_params_set_tstamp_type(pcm, software, SND_PCM_TSTAMP_TYPE_MONOTONIC);
    return snd_pcm_sw_params(pcm, software);
}

// The stream's life on its own thread: fed a period at a time as the card
// makes room, until told to quit or the card goes.
void Feed(OutputThread::Control& control, VoiceMixer& mixer)
{
    static std::once_flag quiet;
    std::call_once(quiet, [] { snd_lib_error_set_handler(Quiet); });
    Pcm device;
    int error = snd_pcm_open(&device.pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (error >= 0)
        error = Configure(device.pcm);
    if (error < 0) {
        control.Opened(CardError(error));
        return;
    }
    control.Opened({});
    snd_pcm_status_t* status = nullptr;
    snd_pcm_status_alloca(&status);
    std::vector<std::int16_t> buffer;
    std::int64_t written = 0;
    const Nanos start = SteadyNow();
    while (!control.Quitting()) {
        snd_pcm_wait(device.pcm, 20);
        // A device that takes everything at once (ALSA's null device) is fed
        // no faster than a card could play; a real card never comes near.
        const Nanos now = SteadyNow();
        const auto ahead = written - std::int64_t(Seconds(now - start) * Rate * 1.01)
            - std::int64_t(Rate) * AlsaDevice::BufferMs / 1000;
        if (ahead > 0) {
            control.WaitUntil(now + Nanos(ahead * 1'000'000'000 / Rate));
            continue;
        }
        if (snd_pcm_status(device.pcm, status) < 0 || snd_pcm_status_get_state(status) == SND_PCM_STATE_DISCONNECTED)
            break;
        const auto room = std::min<snd_pcm_sframes_t>(snd_pcm_status_get_avail(status), 4 * AlsaDevice::PeriodFrames);
        if (room <= 0)
            continue;
        snd_htimestamp_t at{};
        snd_pcm_status_get_htstamp(status, &at);
        const bool running = snd_pcm_status_get_state(status) == SND_PCM_STATE_RUNNING;
        const std::int64_t heard = written - snd_pcm_status_get_delay(status);
        buffer.resize(std::size_t(room) * Channels);
        bool lost = false;
        const bool going = control.Feeding([&] {
            const Nanos now = SteadyNow();
            if (running && (at.tv_sec || at.tv_nsec))
                mixer.FrameHeard(Nanos(std::int64_t(at.tv_sec) * 1'000'000'000 + at.tv_nsec), heard);
            mixer.Render(buffer.data(), int(room), now);
            snd_pcm_sframes_t done = snd_pcm_writei(device.pcm, buffer.data(), snd_pcm_uframes_t(room));
            if (done < 0)
                done = snd_pcm_recover(device.pcm, int(done), 1) < 0 ? -1 : 0;
            lost = done < 0;
            written += room; // the mixer's count: what the card dropped was still mixed
        });
        if (!going || lost)
            break;
    }
    if (!control.Quitting())
        control.Ended();
}

} // namespace

std::string AlsaDevice::Open(VoiceMixer& mixer)
{
    return thread_.Start([&mixer](OutputThread::Control& control) { Feed(control, mixer); }, std::chrono::seconds(3));
}

} // namespace lumarek
