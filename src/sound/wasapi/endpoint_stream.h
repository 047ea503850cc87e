// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

struct IAudioClient;
struct IAudioClock;
struct IAudioRenderClient;
struct IMMDevice;
struct tWAVEFORMATEX;

namespace lumarek {

// One event-driven shared-mode stream to the system's default output, in
// 16-bit stereo at OutputRate (the system converts to its mix format).
// Lives on the one thread that feeds it, which has joined COM's
// multithreaded apartment.
class EndpointStream {
public:
    static constexpr int OutputRate = 44100;
    static constexpr int OutputChannels = 2;

    EndpointStream() = default;
    ~EndpointStream();
    EndpointStream(const EndpointStream&) = delete;
    EndpointStream& operator=(const EndpointStream&) = delete;

    // The text of what failed, or empty.
    std::string Open();
    void* Event() const { return event_; } // signalled when the device wants more
    int BufferFrames() const { return int(bufferFrames_); }
    // The system mixer's period: the device asks about this often.
    int PeriodFrames() const { return periodFrames_; }
    // Frames queued in the device now; negative when it is gone.
    int QueuedFrames();
    // `frames` frames of OutputChannels samples; false when the device is gone.
    bool Write(const std::int16_t* samples, int frames);
    bool Start();
    // Where the device's own clock stands: the frame it plays and when, on
    // the steady clock; false when it cannot tell.
    bool Playing(std::chrono::nanoseconds& time, std::int64_t& frame);
    bool HasClock() const { return clock_ != nullptr; }

private:
    long InitializeAtSmallPeriod(const tWAVEFORMATEX& format, unsigned long flags);

    IMMDevice* device_ = nullptr;
    IAudioClient* client_ = nullptr;
    IAudioRenderClient* render_ = nullptr;
    IAudioClock* clock_ = nullptr;
    std::uint64_t clockFrequency_ = 0; // the clock's units a second
    void* event_ = nullptr;
    std::uint32_t bufferFrames_ = 0;
    int periodFrames_ = 0;
};

// The system's text for a failed call's result, or its number.
std::string ResultText(long result);

} // namespace lumarek
