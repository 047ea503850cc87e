// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "null_device.h"

#include "sound/voice_mixer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace lumarek {

namespace {
// Mixes sound on an output thread paced by the steady clock instead of a device. Each pass reports
// the frame taken as heard now, renders one buffer and writes it to the file, if there is one.
constexpr int Rate = 44100;
constexpr int Channels = 2;

Nanos FramesTime(std::int64_t frames) { return Nanos(frames * 1'000'000'000 / Rate); }
} // namespace

std::string NullDevice::Open(VoiceMixer& mixer)
{
    // The path is copied, but the mixer is held by reference and must outlast the thread's use of
    // it.
    const auto feed = [&mixer, file = recordTo_](OutputThread::Control& control) {
        std::FILE* out = nullptr;
        if (!file.empty() && !(out = std::fopen(file.c_str(), "wb"))) {
            control.Opened("Cannot write the sound to " + file + ": " + std::strerror(errno));
            return;
        }
        control.Opened({});
        std::vector<std::int16_t> buffer(std::size_t(BufferFrames) * Channels);
        const Nanos start = SteadyNow();
        // The first three buffers are due at or before start and go at once; the fourth, with 768
        // frames mixed, waits until 256 frames, about 5.8 ms, are heard.
        std::int64_t mixed = 0;
        // Each buffer is mixed as the frames KeptBuffers before it begin to be heard.
        for (Nanos due = start; control.WaitUntil(due); due = start + FramesTime(mixed - KeptBuffers * BufferFrames)) {
            const Nanos now = SteadyNow();
            const bool going = control.Feeding([&] {
                mixer.FrameHeard(now, (now - start).count() * Rate / 1'000'000'000);
                mixer.Render(buffer.data(), BufferFrames, now);
            });
            if (!going)
                break;
            mixed += BufferFrames;
            if (out)
                std::fwrite(buffer.data(), sizeof(std::int16_t), buffer.size(), out);
        }
        if (out)
            std::fclose(out);
    };
    return thread_.Start(feed, std::chrono::seconds(1));
}

} // namespace lumarek
