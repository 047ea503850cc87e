// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "sound/sound_device.h"

#include <memory>

struct pa_timing_info;

namespace lumarek {

// What a libpulse timing answer says: the stream's frame `frame` (in frames
// of `frameBytes`) is heard at `at`, on the steady clock.
struct HeardAnswer {
    Nanos at;
    double frame;
};
HeardAnswer ReadAnswer(const pa_timing_info& timing, int rate, int frameBytes);

// A stream named after the program to the sound server's default sink,
// through libpulse, which PulseAudio and PipeWire's pulse server both
// answer, at the server PULSE_SERVER and the like name. The server asks for
// each buffer; the stream's own timing (the sink's and the transport's delay
// included) tells the mixer when each frame is heard.
class PulseDevice final : public SoundDevice {
public:
    // What the stream asks the server to keep queued, the sink's part
    // included: less runs dry when a thread wakes a little late.
    static constexpr int TargetLatencyMs = 10;
    // How long an open waits for the server.
    static constexpr Nanos ConnectWait = std::chrono::seconds(3);

    PulseDevice();
    ~PulseDevice() override;
    std::string Open(VoiceMixer& mixer) override;
    bool Playing() override;
    void Close() override;
    // Corked: the server asks for nothing and lets its sink suspend, and
    // nothing here asks it for anything either. Waking waits ConnectWait
    // at most for the server to answer.
    bool Rest() override;
    bool Wake() override;
    Nanos HeardAfterAsk() const override { return Nanos(0); }
    // The stream's queue, and what the sink can still rewind, is written
    // over with silence; the write position stays, so that the mixer's
    // frames and the heard clock go on as before.
    void TakeBackSilenced() override;
    // After a failed Open: no server runs here (no socket, or no one listens
    // at it), so another way to the sound card may be tried.
    bool NoServer() const { return noServer_; }

private:
    struct Link;
    std::unique_ptr<Link> link_;
    bool noServer_ = false;
};

} // namespace lumarek
