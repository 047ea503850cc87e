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

#include <pulse/pulseaudio.h>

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

// The yardstick's stream on a main loop of its own: each buffer's frames are
// placed by the last of the server's timing answers, asked for every 20 ms,
// which say which frame was heard when (libpulse's smoothed time between
// answers strays by a millisecond).
struct ClickStream {
    Clicks clicks;
    pa_stream* stream = nullptr;
    std::int64_t written = 0;
    bool asking = false;
    Nanos lastAsk{};
    bool known = false;
    Nanos playingSince{};
    Nanos heardAt{};             // the last answer: when
    std::int64_t heardFrame = 0; // and which frame was heard then
    bool failed = false;

    static void Write(pa_stream* s, std::size_t bytes, void* data)
    {
        auto& c = *static_cast<ClickStream*>(data);
        const Nanos now = SteadyNow();
        if (!c.asking && now - c.lastAsk >= std::chrono::milliseconds(20))
            if (pa_operation* o = pa_stream_update_timing_info(s, Timing, &c)) {
                c.asking = true;
                c.lastAsk = now;
                pa_operation_unref(o);
            }
        std::vector<std::int16_t> samples(std::size_t(BufferFrames) * AudioOut::Channels);
        constexpr std::size_t FrameBytes = AudioOut::Channels * sizeof(std::int16_t);
        for (; bytes >= FrameBytes; bytes -= std::min(bytes, std::size_t(BufferFrames) * FrameBytes)) {
            const int frames = int(std::min<std::size_t>(bytes / FrameBytes, BufferFrames));
            // Nothing is placed before the first answer.
            if (c.known)
                c.clicks.Mix(samples.data(), frames,
                             lumarek::Seconds(c.heardAt) + double(c.written - c.heardFrame) / AudioOut::SampleRate);
            else
                std::fill(samples.begin(), samples.end(), std::int16_t(0));
            if (pa_stream_write(s, samples.data(), std::size_t(frames) * FrameBytes, nullptr, 0, PA_SEEK_RELATIVE) < 0)
                c.failed = true;
            c.written += frames;
        }
    }
    static void Timing(pa_stream* s, int success, void* data)
    {
        auto& c = *static_cast<ClickStream*>(data);
        c.asking = false;
        const pa_timing_info* timing = pa_stream_get_timing_info(s);
        if (!success || !timing || !timing->playing)
            return;
        const lumarek::HeardAnswer heard = lumarek::ReadAnswer(*timing, AudioOut::SampleRate,
                                                               AudioOut::Channels * sizeof(std::int16_t));
        c.heardAt = heard.at;
        c.heardFrame = std::llround(heard.frame);
        const Nanos now = SteadyNow();
        // A sink that wakes from its suspend answers wrongly at first.
        if (c.playingSince == Nanos(0))
            c.playingSince = now;
        c.known = now - c.playingSince >= std::chrono::milliseconds(300);
    }
};

int RunClickChild(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    const Nanos first(std::atoll(argv[2]));
    const int count = std::atoi(argv[3]);
    ClickStream c;
    c.clicks.wave = lumarek::SimpleBeepWave(AudioOut::SampleRate);
    for (int k = 0; k < count; ++k)
        c.clicks.due.push_back(first + k * lumarek::TickInterval);
    pa_mainloop* loop = pa_mainloop_new();
    // Not "Lumarek": the server's queue of the program's stream is sampled by
    // its name. PULSE_SERVER and PULSE_SINK, where the benchmark sets them,
    // take it straight to the recorded sink.
    pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "Lumarek yardstick");
    const Nanos end = c.clicks.due.back() + std::chrono::milliseconds(500);
    bool connected = pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0;
    while (connected && pa_context_get_state(context) != PA_CONTEXT_READY && SteadyNow() < end)
        connected = pa_mainloop_iterate(loop, 1, nullptr) >= 0 && PA_CONTEXT_IS_GOOD(pa_context_get_state(context));
    if (connected) {
        const pa_sample_spec format{PA_SAMPLE_S16LE, AudioOut::SampleRate, AudioOut::Channels};
        pa_buffer_attr buffer{};
        buffer.maxlength = buffer.prebuf = buffer.minreq = buffer.fragsize = std::uint32_t(-1);
        buffer.tlength = std::uint32_t(
            pa_usec_to_bytes(pa_usec_t(lumarek::PulseDevice::TargetLatencyMs) * 1000, &format));
        c.stream = pa_stream_new(context, "clicks", &format, nullptr);
        pa_stream_set_write_callback(c.stream, ClickStream::Write, &c);
        connected = pa_stream_connect_playback(c.stream, nullptr, &buffer, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr)
            >= 0;
    }
    while (connected && !c.failed && SteadyNow() < end)
        connected = pa_mainloop_iterate(loop, 1, nullptr) >= 0 && PA_STREAM_IS_GOOD(pa_stream_get_state(c.stream));
    if (!connected)
        std::fprintf(stderr, "yardstick: %s\n", pa_strerror(pa_context_errno(context)));
    if (c.stream) {
        pa_stream_disconnect(c.stream);
        pa_stream_unref(c.stream);
    }
    pa_context_disconnect(context);
    pa_context_unref(context);
    pa_mainloop_free(loop);
    return connected && !c.failed ? 0 : 1;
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
    child.start(QCoreApplication::applicationFilePath(),
                {ClickChildOption, QString::number(first.count()), QString::number(count)});
    if (!child.waitForFinished(int((first - SteadyNow()) / std::chrono::milliseconds(1)) + count * 500 + 5000)
        || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return {};
    std::vector<Nanos> heard;
    for (int k = 0; k < count; ++k)
        heard.push_back(first + k * lumarek::TickInterval);
    return heard;
}

} // namespace bench
