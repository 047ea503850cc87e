// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "sound/sound_device.h"

#include <memory>
#include <string>

namespace lumarek {

class EndpointStream;

// The system's default output as the session's device: a shared-mode
// stream (EndpointStream) fed on a thread of its own, which the system asks
// for each buffer; where the stream has a clock, it tells the mixer when
// each frame is heard. The stream ends when the device goes or the default
// device changes, and the session then opens one on the new default.
class WasapiDevice final : public SoundDevice {
public:
    // A device that tells where it plays is kept this many of its periods
    // ahead (at most its buffer): one period is the audio thread's time to
    // answer an ask.
    static constexpr int KeptPeriods = 3;
    // The frames kept queued in `stream`: a whole buffer where the device
    // does not tell where it plays.
    static int KeptFrames(const EndpointStream& stream);
    // The time the mixer is told a buffer of `frames` was asked for at `now`,
    // on a device that does not tell where it plays: it is topped up to
    // KeptFrames whenever it asks, so the first frame is heard KeptFrames
    // after this time, however late the ask.
    static Nanos AskedAt(Nanos now, int frames);
    static Nanos FramesTime(int frames);

    WasapiDevice();
    ~WasapiDevice() override;
    std::string Open(VoiceMixer& mixer) override;
    bool Playing() override;
    void Close() override;
    Nanos HeardAfterAsk() const override { return heardAfterAsk_; }

    struct Feed; // what the stream's thread shares with the device

private:
    std::shared_ptr<Feed> feed_;
    void* thread_ = nullptr;
    Nanos heardAfterAsk_{};
};

} // namespace lumarek
