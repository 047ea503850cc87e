// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

// A countdown mixed as the Windows output asks for it: a 30 ms device buffer
// topped up on every event, the events late by a few milliseconds, each
// tick's sounds laid when the tick before comes, late too. Every beep and the
// start sound must be heard the lead after its tick, on exact frames, and
// nothing may clip where they meet.

#include "sound/wasapi/wasapi_device.h"

#include "sound/mix_observer.h"
#include "sound/voice_mixer.h"

#include <doctest/doctest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <vector>

using namespace lumarek;
using namespace std::chrono_literals;

namespace {

constexpr int Rate = 44100;
constexpr int Channels = 2;
constexpr int BufferFrames = 1323; // what the system gives for a 10 ms request under Wine
constexpr Nanos Start = 10s;       // the click on Start, and the stream's start

struct Onsets : MixObserver {
    std::map<Nanos::rep, std::int64_t> bufferStart; // frame that begins the buffer asked at a time
    std::vector<std::int64_t> simple, lamp, start;
    void BeepStarted(Beep kind, Nanos at, int frame) override
    {
        (kind == Beep::Simple ? simple : lamp).push_back(bufferStart.at(at.count()) + frame);
    }
    void StartSoundStarted(Nanos at, int frame) override { start.push_back(bufferStart.at(at.count()) + frame); }
};

struct Pattern {
    const char* name;
    Nanos period;    // between the device's events
    Nanos lateEvent; // the most an event comes late
    Nanos lateTick;  // the most a tick comes late
};

// A device that plays OutputRate frames a second from the moment it starts.
std::int64_t Played(Nanos at) { return at < Start ? 0 : (at - Start).count() * Rate / 1'000'000'000; }

// Seconds of output from Start to where `frame` is heard.
double HeardAt(std::int64_t frame) { return double(frame) / Rate; }

} // namespace

TEST_CASE("a countdown's beeps and start sound lie on the beat's frames")
{
    const std::vector<Pattern> patterns = {
        {"events every 10 ms, a few ms late", 10ms, 6ms, 1500us},
        {"events every 15.6 ms, as a process's first stream under Wine", 15600us, 3ms, 1500us},
        {"events on time, ticks on time", 10ms, 0ms, 0ms},
    };
    for (const Pattern& pattern : patterns) {
        CAPTURE(std::string(pattern.name));
        // Laid ahead by what a device without its own clock keeps queued.
        const Nanos lead = -WasapiDevice::FramesTime(BufferFrames);
        VoiceMixer mixer(Rate, Channels, lead);
        // A start sound of our own: 0.3 s at 0.4 of full scale.
        std::vector<std::int16_t> tone;
        for (int i = 0; i < Rate * 3 / 10; ++i) {
            const auto v = std::int16_t(std::lround(0.4 * 32767 * std::sin(2 * 3.14159265358979 * 880.0 * i / Rate)));
            tone.push_back(v);
            tone.push_back(v);
        }
        mixer.SetStartSound(std::make_shared<const StartSound>(std::move(tone), Channels));
        Onsets onsets;
        mixer.observer.store(&onsets);

        // Ticks 0..39; lamps on 20, 22, 24, 26, 28; the release on 39.
        constexpr int Ticks = 40;
        std::uint32_t random = 12345;
        const auto jitter = [&random](Nanos most) {
            random = random * 1103515245u + 12345u;
            return most.count() == 0 ? 0ns : Nanos((random >> 8) % std::uint32_t(most.count()));
        };
        // When each tick's sounds are laid: at Start for the first, then as
        // the tick before comes.
        std::vector<Nanos> tickArrives;
        for (int k = 0; k < Ticks; ++k)
            tickArrives.push_back(Start + k * 500ms + (k == 0 ? 0ns : jitter(pattern.lateTick)));

        std::vector<std::int16_t> output, buffer;
        std::int64_t written = 0;
        std::size_t nextTick = 0;
        const auto mix = [&](Nanos at, int frames) {
            onsets.bufferStart[WasapiDevice::AskedAt(at, frames).count()] = written;
            buffer.resize(std::size_t(frames) * Channels);
            mixer.Render(buffer.data(), frames, WasapiDevice::AskedAt(at, frames));
            output.insert(output.end(), buffer.begin(), buffer.end());
            written += frames;
        };
        mix(Start, BufferFrames);
        for (Nanos event = Start + pattern.period; event < Start + (Ticks + 3) * 500ms; event += pattern.period) {
            const Nanos at = event + jitter(pattern.lateEvent);
            for (; nextTick < tickArrives.size() && tickArrives[nextTick] <= at; ++nextTick) {
                const int k = int(nextTick);
                const BeepTime tick{Start, (k + 1) * 500ms};
                mixer.Schedule(Beep::Simple, tick);
                if (k >= 20 && k <= 28 && k % 2 == 0)
                    mixer.Schedule(Beep::Default, tick);
                if (k == Ticks - 1)
                    mixer.ScheduleStartSound(tick);
            }
            const std::int64_t queued = written - Played(at);
            if (queued < BufferFrames)
                mix(at, int(BufferFrames - queued));
        }
        mixer.observer.store(nullptr);

        REQUIRE(onsets.simple.size() == std::size_t(Ticks));
        REQUIRE(onsets.lamp.size() == 5);
        REQUIRE(onsets.start.size() == 1);
        // Each sound is heard the same time after its tick's due time.
        std::vector<double> delays;
        for (int k = 0; k < Ticks; ++k)
            delays.push_back(HeardAt(onsets.simple[std::size_t(k)]) - 0.5 * (k + 1));
        const auto [least, most] = std::minmax_element(delays.begin(), delays.end());
        CHECK(*most - *least <= 0.00025);
        // On its tick: nothing of the wait for an ask, nor of a late tick.
        CHECK(*least >= -0.0005);
        CHECK(*most <= 0.0005);
        for (int lamp = 0; lamp < 5; ++lamp)
            CHECK(onsets.lamp[std::size_t(lamp)] == onsets.simple[std::size_t(20 + 2 * lamp)]);
        CHECK(onsets.start.front() == onsets.simple.back()); // the start signal on its own tick's beat
        const auto loudest = std::max_element(output.begin(), output.end(),
                                              [](std::int16_t a, std::int16_t b) { return std::abs(a) < std::abs(b); });
        CHECK(std::abs(int(*loudest)) < 32767);
        MESSAGE(std::string(pattern.name), ": heard ", 1000 * *least, " to ", 1000 * *most, " ms after the tick");
    }
}
