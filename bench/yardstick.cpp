// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "yardstick.h"

#include "sound_server.h"

#include "sound/audio_out.h"
#include "sound/beep_waves.h"
#include "sound/pulse/pulse_device.h"
#include "sound/voice_mixer.h"

#include <QCoreApplication>
#include <QProcess>

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

using lumarek::AudioOut;
using lumarek::Nanos;
using lumarek::SoundSession;
using lumarek::SteadyNow;

namespace bench {

namespace {

constexpr int BufferFrames = 256;

// Each click starts on the frame that the stream's latency (the sink's and
// the transport's delay included), read just before its buffer is written,
// says is heard at its time.
struct Clicks {
    std::vector<Nanos> due; // when each is to be heard
    std::vector<float> wave;
    std::size_t next = 0;     // the first not yet begun
    std::size_t position = 0; // in the wave of the one playing
    bool playing = false;

    void Mix(std::int16_t* out, int frames, double firstFrameHeard)
    {
        std::fill(out, out + frames * AudioOut::Channels, std::int16_t(0));
        int from = 0;
        if (!playing && next < due.size()) {
            const double at = (lumarek::Seconds(due[next]) - firstFrameHeard) * AudioOut::SampleRate;
            if (at < frames) {
                from = std::max(0, int(std::lround(at)));
                playing = true;
                position = 0;
                ++next;
            }
        }
        if (!playing)
            return;
        for (int f = from; f < frames && position < wave.size(); ++f, ++position) {
            const auto sample = std::int16_t(std::lround(wave[position] * lumarek::VoiceMixer::VoicePeak * 32767));
            for (int c = 0; c < AudioOut::Channels; ++c)
                out[f * AudioOut::Channels + c] = sample;
        }
        if (position >= wave.size())
            playing = false;
    }
};

} // namespace

int RunClickChild(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    const Nanos first(std::atoll(argv[2]));
    const int count = std::atoi(argv[3]);
    Clicks clicks;
    clicks.wave = lumarek::SimpleBeepWave(AudioOut::SampleRate);
    for (int k = 0; k < count; ++k)
        clicks.due.push_back(first + k * lumarek::TickInterval + SoundSession::Lead);
    const pa_sample_spec format{PA_SAMPLE_S16LE, AudioOut::SampleRate, AudioOut::Channels};
    pa_buffer_attr buffer{};
    buffer.maxlength = buffer.prebuf = buffer.minreq = buffer.fragsize = std::uint32_t(-1);
    buffer.tlength = std::uint32_t(pa_usec_to_bytes(pa_usec_t(lumarek::PulseDevice::TargetLatencyMs) * 1000, &format));
    int error = 0;
    // Not "Lumarek": the server's queue of the program's stream is sampled by
    // its name. PULSE_SERVER and PULSE_SINK, where the benchmark sets them,
    // take it straight to the recorded sink.
    pa_simple* stream = pa_simple_new(nullptr, "Lumarek yardstick", PA_STREAM_PLAYBACK, nullptr, "clicks", &format,
                                      nullptr, &buffer, &error);
    if (!stream) {
        std::fprintf(stderr, "yardstick: %s\n", pa_strerror(error));
        return 1;
    }
    std::vector<std::int16_t> samples(std::size_t(BufferFrames) * AudioOut::Channels);
    const Nanos end = clicks.due.back() + std::chrono::milliseconds(500);
    std::int64_t written = 0;
    Nanos started{};
    while (SteadyNow() < end) {
        const pa_usec_t latency = pa_simple_get_latency(stream, &error);
        const Nanos now = SteadyNow();
        if (written == 0)
            started = now;
        // Until the stream's timing has come, its queue is what was written.
        const double heard = latency != pa_usec_t(-1) && latency > 0
                                 ? lumarek::Seconds(now) + double(latency) / 1e6
                                 : lumarek::Seconds(started) + double(written) / AudioOut::SampleRate;
        clicks.Mix(samples.data(), BufferFrames, heard);
        if (pa_simple_write(stream, samples.data(), samples.size() * sizeof(std::int16_t), &error) < 0) {
            std::fprintf(stderr, "yardstick: %s\n", pa_strerror(error));
            pa_simple_free(stream);
            return 1;
        }
        written += BufferFrames;
    }
    pa_simple_drain(stream, &error);
    pa_simple_free(stream);
    return 0;
}

std::vector<Nanos> PlayYardstickClicks(int count)
{
    // Time for the stream to come up before the first.
    const Nanos first = SteadyNow() + std::chrono::milliseconds(1500);
    // Straight into the recorded sink: a rig's delay is measured, not cancelled.
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const HeardSink sink = HeardSink::FromEnvironment();
    if (!sink.server.empty())
        environment.insert("PULSE_SERVER", QString::fromStdString(sink.server));
    environment.insert("PULSE_SINK", QString::fromStdString(sink.sink));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {ClickChildOption, QString::number(first.count()), QString::number(count)});
    if (!child.waitForFinished(int((first - SteadyNow()) / std::chrono::milliseconds(1)) + count * 500 + 5000)
        || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return {};
    std::vector<Nanos> heard;
    for (int k = 0; k < count; ++k)
        heard.push_back(first + k * lumarek::TickInterval + SoundSession::Lead);
    return heard;
}

} // namespace bench
