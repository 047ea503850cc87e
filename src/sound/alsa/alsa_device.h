// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "sound/output_thread.h"
#include "sound/sound_device.h"

namespace lumarek {

// The sound card itself, through libasound's "default" device, for a
// machine where no sound server runs. A thread of its own feeds it; the
// card's timestamps tell the mixer when each frame is heard.
class AlsaDevice final : public SoundDevice {
public:
    // The card's whole buffer, and how much of it is mixed at a time.
    static constexpr int BufferMs = 20;
    static constexpr int PeriodFrames = 256;

    std::string Open(VoiceMixer& mixer) override;
    bool Playing() override { return thread_.Playing(); }
    void Close() override { thread_.Stop(); }
    Nanos HeardAfterAsk() const override { return Nanos(0); }

private:
    OutputThread thread_;
};

} // namespace lumarek
