// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "sound/output_thread.h"
#include "sound/sound_device.h"

#include <string>

namespace lumarek {

// An output that plays in real time into nothing, at 44.1 kHz stereo, on a
// clock of its own that it tells the mixer; given a file, it writes there
// what it mixed (16-bit samples, the file emptied at each open). For tests,
// the benchmark and machines with no sound at all.
class NullDevice final : public SoundDevice {
public:
    static constexpr int BufferFrames = 256;
    static constexpr int KeptBuffers = 2; // mixed ahead of what is heard

    explicit NullDevice(std::string recordTo = {}) : recordTo_(std::move(recordTo)) {}
    std::string Open(VoiceMixer& mixer) override;
    bool Playing() override { return thread_.Playing(); }
    void Close() override { thread_.Stop(); }
    Nanos HeardAfterAsk() const override { return Nanos(0); }

private:
    std::string recordTo_;
    OutputThread thread_;
};

} // namespace lumarek
