// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "yardstick.h"

#include "sound/audio_out.h"
#include "sound/beep_waves.h"
#include "sound/sdl_hints.h"
#include "sound/voice_mixer.h"

#include <QCoreApplication>
#include <QProcess>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <thread>

using lumarek::AudioOut;
using lumarek::Nanos;
using lumarek::SoundSession;
using lumarek::SteadyNow;

namespace bench {

namespace {

// Where the yardstick's stream starts writing a click: its time and the
// session's lead, less the queue the server is asked to keep after a buffer
// is asked for, as the program's SDL output does.
constexpr Nanos HeardAfterAsk = std::chrono::milliseconds(AudioOut::ServerLatencyMs);

// How many of the last buffers' asks the stream's clock is read from.
constexpr std::size_t ClockWindow = 64;

struct Clicks {
    std::vector<Nanos> due; // when each is to be heard
    std::vector<float> wave;
    std::size_t next = 0;     // the first not yet begun
    std::size_t position = 0; // in the wave of the one playing
    bool playing = false;
    // Each buffer's ask, less the time its frames took before it: their
    // median over the last ClockWindow is where the stream's frames lie, so
    // that one late ask does not move a click. The sink's clock runs some
    // hundred ppm off the steady one, which this window follows.
    std::int64_t framesDone = 0;
    std::vector<double> asks;
    std::size_t nextAsk = 0;

    double AskOfNextBuffer(Nanos now)
    {
        const double ask = lumarek::Seconds(now) - double(framesDone) / AudioOut::SampleRate;
        if (asks.size() < ClockWindow)
            asks.push_back(ask);
        else
            asks[nextAsk++ % ClockWindow] = ask;
        std::vector<double> sorted = asks;
        std::nth_element(sorted.begin(), sorted.begin() + std::ptrdiff_t(sorted.size() / 2), sorted.end());
        return sorted[sorted.size() / 2] + double(framesDone) / AudioOut::SampleRate;
    }
};

void Mix(void* data, Uint8* stream, int bytes)
{
    auto& clicks = *static_cast<Clicks*>(data);
    auto* out = reinterpret_cast<std::int16_t*>(stream);
    const int frames = bytes / int(sizeof(std::int16_t)) / AudioOut::Channels;
    const double firstFrameHeard = clicks.AskOfNextBuffer(SteadyNow()) + lumarek::Seconds(HeardAfterAsk);
    clicks.framesDone += frames;
    std::fill(out, out + frames * AudioOut::Channels, std::int16_t(0));
    int from = 0;
    if (!clicks.playing && clicks.next < clicks.due.size()) {
        const double at = (lumarek::Seconds(clicks.due[clicks.next]) - firstFrameHeard) * AudioOut::SampleRate;
        if (at < frames) {
            from = std::max(0, int(std::lround(at)));
            clicks.playing = true;
            clicks.position = 0;
            ++clicks.next;
        }
    }
    if (!clicks.playing)
        return;
    for (int f = from; f < frames && clicks.position < clicks.wave.size(); ++f, ++clicks.position) {
        const auto sample = std::int16_t(std::lround(clicks.wave[clicks.position] * lumarek::VoiceMixer::VoicePeak * 32767));
        for (int c = 0; c < AudioOut::Channels; ++c)
            out[f * AudioOut::Channels + c] = sample;
    }
    if (clicks.position >= clicks.wave.size())
        clicks.playing = false;
}

} // namespace

int RunClickChild(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    const Nanos first(std::atoll(argv[2]));
    const int count = std::atoi(argv[3]);
    AudioOut::ChooseServerLatency();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Not "Lumarek": the server's queue of the program's stream is sampled by its name.
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Lumarek yardstick");
    Clicks clicks;
    clicks.wave = lumarek::SimpleBeepWave(AudioOut::SampleRate);
    for (int k = 0; k < count; ++k)
        clicks.due.push_back(first + k * lumarek::TickInterval + SoundSession::Lead);
    SDL_AudioSpec want = lumarek::ProgramStreamSpec(Mix, &clicks);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return 1;
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (device == 0)
        return 1;
    SDL_PauseAudioDevice(device, 0);
    std::this_thread::sleep_until(std::chrono::steady_clock::time_point(clicks.due.back() + std::chrono::milliseconds(500)));
    SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return 0;
}

std::vector<Nanos> PlayYardstickClicks(int count)
{
    // Time for the stream to come up before the first.
    const Nanos first = SteadyNow() + std::chrono::milliseconds(1500);
    const int code = QProcess::execute(QCoreApplication::applicationFilePath(),
                                       {ClickChildOption, QString::number(first.count()), QString::number(count)});
    if (code != 0)
        return {};
    std::vector<Nanos> heard;
    for (int k = 0; k < count; ++k)
        heard.push_back(first + k * lumarek::TickInterval + SoundSession::Lead);
    return heard;
}

} // namespace bench
