// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "pulse_device.h"

#include "sound/voice_mixer.h"

#include "core/error_text.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace lumarek {

namespace {

constexpr int Rate = 44100;
constexpr int Channels = 2;
constexpr std::size_t FrameBytes = Channels * sizeof(std::int16_t);

std::string Waited()
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(PulseDevice::ConnectWait).count();
    return "The sound server did not answer within " + std::to_string(seconds) + " s";
}

} // namespace

// What the sink has read of the stream, less what it holds on its way to the
// speaker, is heard when the server answered (its timestamp, on the wall
// clock): the time the answer then took to come back and be read, which a
// loaded machine stretches by milliseconds, says nothing.
HeardAnswer ReadAnswer(const pa_timing_info& timing, int rate, int frameBytes)
{
    const double frames = double(timing.read_index) / frameBytes - double(timing.sink_usec) * rate / 1e6;
    const Nanos now = SteadyNow();
    const Nanos answered = now
        - (std::chrono::system_clock::now().time_since_epoch()
           - (std::chrono::seconds(timing.timestamp.tv_sec) + std::chrono::microseconds(timing.timestamp.tv_usec)));
    // A wall clock set meanwhile: the answer as it arrives, and what was
    // played on its way back.
    if (answered > now || now - answered > std::chrono::milliseconds(100))
        return {now, frames + double(timing.transport_usec) * rate / 1e6};
    return {answered, frames};
}

// The server's connection and the stream, and what their callbacks, on the
// main loop's thread, leave for the session's thread. Everything here is
// touched with the main loop's lock held.
struct PulseDevice::Link {
    explicit Link(VoiceMixer& m) : mixer(m) {}
    ~Link()
    {
        if (loop)
            pa_threaded_mainloop_stop(loop); // answers at once, whatever the server does
        if (stream)
            pa_stream_unref(stream);
        if (context)
            pa_context_unref(context);
        if (loop)
            pa_threaded_mainloop_free(loop);
    }
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    VoiceMixer& mixer;
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    std::string defaultSink; // at the open; another one makes this stream end
    bool defaultChanged = false;
    // Which frame is heard when comes from the server's own timing,
    // asked for every TimingEvery: between two answers libpulse reads it on
    // a smoothed rate, which after the stream stood still (the server or
    // this process held up) runs some per cent off for seconds.
    bool updating = false;
    Nanos lastAsk{};
    // The answer on its way at a wake tells of the stream before it.
    bool staleAnswer = false;
    std::int64_t framesWritten = 0; // of this stream, by the mixer's count
    // Frames the next write skips: where a Stop wrote silence over less
    // than the whole queue, the server's write position lies behind ours.
    std::int64_t skipFrames = 0;
    std::int64_t queueFrames = 0; // the most the server keeps queued, as granted

    bool ContextReady() const { return pa_context_get_state(context) == PA_CONTEXT_READY; }
    bool ContextEnded() const { return !PA_CONTEXT_IS_GOOD(pa_context_get_state(context)); }
    bool StreamReady() const { return stream && pa_stream_get_state(stream) == PA_STREAM_READY; }
    bool StreamEnded() const { return !stream || !PA_STREAM_IS_GOOD(pa_stream_get_state(stream)); }

    // With the lock held: waits, letting the loop run, until `done` or the
    // deadline. A stopped server never answers, and no wait may last.
    template <typename Done>
    bool WaitFor(Done done, Nanos deadline)
    {
        while (!done()) {
            if (SteadyNow() >= deadline)
                return false;
            pa_threaded_mainloop_unlock(loop);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            pa_threaded_mainloop_lock(loop);
        }
        return true;
    }

    std::string Connect(Nanos deadline, bool& noServer);
    std::string ConnectStream(Nanos deadline);
    void WatchDefaultSink();
    void TakeBack();
    void WriteSilence(std::int64_t from, std::int64_t to);

    static constexpr Nanos TimingEvery = std::chrono::milliseconds(20);
    void AskTiming(Nanos now);
    static void Write(pa_stream* stream, std::size_t bytes, void* link);
    static void TimingUpdated(pa_stream* stream, int success, void* link);
    static void RanDry(pa_stream* stream, void* link);
    static void ServerInfo(pa_context*, const pa_server_info* info, void* link);
    static void ServerEvent(pa_context* context, pa_subscription_event_type_t, std::uint32_t, void* link);
};

std::string PulseDevice::Link::Connect(Nanos deadline, bool& noServer)
{
    pa_proplist* properties = pa_proplist_new();
    const std::string name(ApplicationTitle);
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, name.c_str());
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ICON_NAME, "lumarek");
    context = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop), name.c_str(), properties);
    pa_proplist_free(properties);
    if (!context)
        return "The sound server's connection could not be set up";
    // A server is not started for us: where none runs, the sound card is
    // opened instead.
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0
        || !WaitFor([this] { return ContextReady() || ContextEnded(); }, deadline) || !ContextReady()) {
        if (!ContextReady() && !ContextEnded())
            return Waited();
        const int error = pa_context_errno(context);
        noServer = error == PA_ERR_CONNECTIONREFUSED || error == PA_ERR_INVALIDSERVER;
        return std::string("The sound server cannot be reached: ") + pa_strerror(error);
    }
    return {};
}

std::string PulseDevice::Link::ConnectStream(Nanos deadline)
{
    const pa_sample_spec format{PA_SAMPLE_S16LE, Rate, Channels};
    const std::string name(ApplicationTitle);
    stream = pa_stream_new(context, name.c_str(), &format, nullptr);
    if (!stream)
        return std::string("The sound server refused the stream: ") + pa_strerror(pa_context_errno(context));
    pa_buffer_attr buffer{};
    buffer.maxlength = std::uint32_t(-1);
    buffer.tlength = std::uint32_t(pa_usec_to_bytes(pa_usec_t(TargetLatencyMs) * 1000, &format));
    buffer.prebuf = std::uint32_t(-1);
    buffer.minreq = std::uint32_t(-1);
    buffer.fragsize = std::uint32_t(-1);
    pa_stream_set_write_callback(stream, Write, this);
    pa_stream_set_underflow_callback(stream, RanDry, this);
    // The server keeps the whole delay to the speaker at the target. The
    // timing is asked for with the buffers, and so never while at rest.
    const auto flags = pa_stream_flags_t(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_ADJUST_LATENCY);
    if (pa_stream_connect_playback(stream, nullptr, &buffer, flags, nullptr, nullptr) < 0
        || !WaitFor([this] { return StreamReady() || StreamEnded() || ContextEnded(); }, deadline))
        return StreamEnded() || ContextEnded()
            ? std::string("The sound server refused the stream: ") + pa_strerror(pa_context_errno(context))
            : Waited();
    if (!StreamReady())
        return std::string("The sound server refused the stream: ") + pa_strerror(pa_context_errno(context));
    // A sink that cannot keep so short a queue gives the stream a longer one.
    if (const pa_buffer_attr* granted = pa_stream_get_buffer_attr(stream)) {
        mixer.SetOutputQueue(Nanos(std::int64_t(pa_bytes_to_usec(granted->tlength, &format)) * 1000));
        queueFrames = std::int64_t(granted->tlength / FrameBytes);
    }
    return {};
}

// The stream follows the sink that was the default when it opened; when the
// user picks another, the stream ends and the session opens one there.
void PulseDevice::Link::WatchDefaultSink()
{
    pa_context_set_subscribe_callback(context, ServerEvent, this);
    if (pa_operation* o = pa_context_subscribe(context, PA_SUBSCRIPTION_MASK_SERVER, nullptr, nullptr))
        pa_operation_unref(o);
    if (pa_operation* o = pa_context_get_server_info(context, ServerInfo, this))
        pa_operation_unref(o);
}

void PulseDevice::Link::ServerInfo(pa_context*, const pa_server_info* info, void* data)
{
    auto& link = *static_cast<Link*>(data);
    if (!info)
        return;
    const std::string sink = info->default_sink_name ? info->default_sink_name : "";
    if (link.defaultSink.empty())
        link.defaultSink = sink;
    else if (sink != link.defaultSink)
        link.defaultChanged = true;
}

void PulseDevice::Link::ServerEvent(pa_context* context, pa_subscription_event_type_t, std::uint32_t, void* link)
{
    if (pa_operation* o = pa_context_get_server_info(context, ServerInfo, link))
        pa_operation_unref(o);
}

void PulseDevice::Link::AskTiming(Nanos now)
{
    if (updating || now - lastAsk < TimingEvery)
        return;
    if (pa_operation* o = pa_stream_update_timing_info(stream, TimingUpdated, this)) {
        updating = true;
        lastAsk = now;
        pa_operation_unref(o);
    }
}

void PulseDevice::Link::TimingUpdated(pa_stream* stream, int success, void* data)
{
    auto& link = *static_cast<Link*>(data);
    link.updating = false;
    if (std::exchange(link.staleAnswer, false)) {
        link.lastAsk = Nanos{};
        return;
    }
    const pa_timing_info* timing = pa_stream_get_timing_info(stream);
    // A stream that has run dry, or has not begun, stands still: nothing of
    // it is heard. Its sounds wait for the first answer that it plays, so
    // the next is asked for with the next buffer.
    if (!success || !timing || !timing->playing || timing->read_index < 0) {
        link.lastAsk = Nanos{};
        return;
    }
    const HeardAnswer heard = ReadAnswer(*timing, Rate, int(FrameBytes));
    if (heard.frame > 0)
        link.mixer.FrameHeard(heard.at, std::llround(heard.frame));
}

// The stream got no data in time and stood still: its frames are heard
// later from now on.
void PulseDevice::Link::RanDry(pa_stream*, void* data) { static_cast<Link*>(data)->mixer.OutputRanDry(); }

void PulseDevice::Link::Write(pa_stream* stream, std::size_t bytes, void* data)
{
    auto& link = *static_cast<Link*>(data);
    const Nanos now = SteadyNow();
    link.AskTiming(now);
    while (bytes >= FrameBytes) {
        void* buffer = nullptr;
        std::size_t size = bytes;
        if (pa_stream_begin_write(stream, &buffer, &size) < 0 || !buffer || size < FrameBytes)
            return;
        const int frames = int(std::min(size, bytes) / FrameBytes);
        link.mixer.Render(static_cast<std::int16_t*>(buffer), frames, now);
        const auto skip = std::int64_t(std::exchange(link.skipFrames, 0) * FrameBytes);
        if (pa_stream_write(stream, buffer, std::size_t(frames) * FrameBytes, nullptr, skip, PA_SEEK_RELATIVE) < 0)
            return;
        const std::int64_t before = link.framesWritten;
        link.framesWritten += frames;
        bytes -= std::size_t(frames) * FrameBytes;
        // What the server held through the stall was mixed before it.
        if (link.mixer.TakeStallCut())
            link.WriteSilence(std::max<std::int64_t>(0, before - link.queueFrames), before);
    }
}

// What the sink has not played yet of the frames mixed before the Silence
// is written again as silence: the server takes it from the stream's queue
// and rewinds the sink as far as the sink lets it. What lies before what
// the server still has is dropped by the server.
void PulseDevice::Link::TakeBack()
{
    if (!StreamReady())
        return;
    const pa_sample_spec* format = pa_stream_get_sample_spec(stream);
    pa_usec_t latency = 0;
    int negative = 0;
    std::int64_t unheard = framesWritten;
    if (pa_stream_get_latency(stream, &latency, &negative) == 0 && !negative)
        unheard = std::min(unheard, std::int64_t(pa_usec_to_bytes(latency, format) / FrameBytes));
    const std::int64_t from = framesWritten - unheard;
    WriteSilence(from, std::clamp(mixer.SilencedUpTo(), from, framesWritten));
}

// Frames from `from` to `to` of this stream, written already, are written
// again as silence; the server drops what it has played of them.
void PulseDevice::Link::WriteSilence(std::int64_t from, std::int64_t to)
{
    if (to <= from)
        return;
    const std::vector<std::int16_t> silence(std::size_t(to - from) * Channels, 0);
    const std::int64_t writtenTo = framesWritten - skipFrames; // where the server's write position stands
    if (pa_stream_write(stream, silence.data(), silence.size() * sizeof(std::int16_t), nullptr,
                        (from - writtenTo) * std::int64_t(FrameBytes), PA_SEEK_RELATIVE)
        == 0)
        skipFrames = framesWritten - to;
}

PulseDevice::PulseDevice() = default;

PulseDevice::~PulseDevice() { Close(); }

std::string PulseDevice::Open(VoiceMixer& mixer)
{
    Close();
    noServer_ = false;
    const Nanos deadline = SteadyNow() + ConnectWait;
    link_ = std::make_unique<Link>(mixer);
    link_->loop = pa_threaded_mainloop_new();
    if (!link_->loop || pa_threaded_mainloop_start(link_->loop) < 0) {
        link_.reset();
        return "The sound server's connection could not be set up";
    }
    pa_threaded_mainloop_set_name(link_->loop, "lumarek-sound");
    pa_threaded_mainloop_lock(link_->loop);
    std::string error = link_->Connect(deadline, noServer_);
    if (error.empty())
        error = link_->ConnectStream(deadline);
    if (error.empty())
        link_->WatchDefaultSink();
    pa_threaded_mainloop_unlock(link_->loop);
    if (!error.empty())
        Close();
    return error;
}

bool PulseDevice::Playing()
{
    if (!link_)
        return false;
    pa_threaded_mainloop_lock(link_->loop);
    const bool playing = link_->ContextReady() && link_->StreamReady() && !link_->defaultChanged;
    pa_threaded_mainloop_unlock(link_->loop);
    return playing;
}

bool PulseDevice::Rest()
{
    if (!link_)
        return false;
    pa_threaded_mainloop_lock(link_->loop);
    pa_operation* cork = link_->StreamReady() ? pa_stream_cork(link_->stream, 1, nullptr, nullptr) : nullptr;
    if (cork)
        pa_operation_unref(cork);
    pa_threaded_mainloop_unlock(link_->loop);
    return cork != nullptr;
}

bool PulseDevice::Wake()
{
    if (!link_)
        return false;
    const Nanos deadline = SteadyNow() + ConnectWait;
    pa_threaded_mainloop_lock(link_->loop);
    // The stream stood still while at rest, for however short a time: the
    // sink played on without it, so that from now on each frame is heard
    // later than the answers before said, by that time.
    link_->mixer.Resumed();
    link_->staleAnswer = link_->updating;
    pa_operation* uncork = link_->StreamReady() ? pa_stream_cork(link_->stream, 0, nullptr, nullptr) : nullptr;
    // A server that stopped while we rested answers nothing: the session
    // tells that as it tells an open that gets no answer.
    const bool awake = uncork
        && link_->WaitFor([&] { return pa_operation_get_state(uncork) != PA_OPERATION_RUNNING; }, deadline)
        && pa_operation_get_state(uncork) == PA_OPERATION_DONE && link_->StreamReady();
    if (uncork)
        pa_operation_unref(uncork);
    pa_threaded_mainloop_unlock(link_->loop);
    return awake;
}

void PulseDevice::TakeBackSilenced()
{
    if (!link_)
        return;
    pa_threaded_mainloop_lock(link_->loop);
    link_->TakeBack();
    pa_threaded_mainloop_unlock(link_->loop);
}

void PulseDevice::Close()
{
    if (!link_)
        return;
    pa_threaded_mainloop_lock(link_->loop);
    if (link_->stream) {
        pa_stream_set_write_callback(link_->stream, nullptr, nullptr);
        pa_stream_set_underflow_callback(link_->stream, nullptr, nullptr);
        if (pa_stream_get_state(link_->stream) == PA_STREAM_READY)
            pa_stream_disconnect(link_->stream);
    }
    if (link_->context) {
        pa_context_set_subscribe_callback(link_->context, nullptr, nullptr);
        pa_context_disconnect(link_->context);
    }
    pa_threaded_mainloop_unlock(link_->loop);
    link_.reset();
}

} // namespace lumarek
