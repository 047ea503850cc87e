// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

// The Windows sound against the system's real output (under Wine, a private
// sound server's null sink): the stream is there while wanted and goes when
// the sounds have ended, and closing never waits for the device. Run with
// LUMAREK_EXPECT_NO_DEVICE=1 where there is no sound server at all.

#include "sound/windows_sound.h"

#include "sound/mix_observer.h"
#include "sound/voice_mixer.h"
#include "support/sound_session_probe.h"

#include <doctest/doctest.h>

#include <atomic>
#include <mutex>
#include <vector>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

using namespace lumarek;
using namespace std::chrono_literals;

namespace {

std::string StartWav()
{
    const char* data = std::getenv("LUMAREK_DATA");
    return std::string(data ? data : ".") + "/start.wav";
}

// Set by sound-server.sh: running, none or stopped.
bool ExpectNoDevice()
{
    const char* state = std::getenv("LUMAREK_SOUND_SERVER");
    return state && std::string(state) != "running";
}

struct Watcher : MixObserver {
    std::atomic<int> beeps{0}, startSounds{0}, buffers{0};
    std::atomic<Nanos::rep> lastBuffer{0};
    void BeepStarted(Beep, Nanos, int) override { ++beeps; }
    void StartSoundStarted(Nanos, int) override { ++startSounds; }
    void BufferMixed(Nanos at) override
    {
        ++buffers;
        lastBuffer.store(at.count());
    }
    Nanos SinceLastBuffer() const { return SteadyNow() - Nanos(lastBuffer.load()); }
};

template <class Condition>
bool WaitFor(Condition condition, Nanos limit)
{
    const Nanos until = SteadyNow() + limit;
    while (!condition()) {
        if (SteadyNow() > until)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

Nanos Timed(auto&& step)
{
    const Nanos before = SteadyNow();
    step();
    return SteadyNow() - before;
}

} // namespace

TEST_CASE("a countdown's sounds reach the output, and the stream goes once they have ended")
{
    if (ExpectNoDevice())
        return;
    Watcher watcher;
    WindowsSound sound;
    SoundSessionProbe(sound).SetMixObserver(&watcher);
    REQUIRE(sound.Open(StartWav()) == "");
    // Opened and checked; a moment of silence at start-up, then no stream while idle.
    CHECK(WaitFor([&] { return watcher.buffers > 0 && watcher.SinceLastBuffer() > 1s; }, 6s));
    const int idleBuffers = watcher.buffers;
    std::this_thread::sleep_for(300ms);
    CHECK(watcher.buffers == idleBuffers);

    sound.SetStreamWanted(true);
    const Nanos beat = SteadyNow();
    SoundSessionProbe(sound).LayTick({}, {beat, 500ms});
    std::this_thread::sleep_for(500ms);
    SoundSessionProbe(sound).LayTick({1, false}, {beat, 1000ms});
    std::this_thread::sleep_for(500ms);
    SoundSessionProbe(sound).LayTick({0, true}, {beat, 1500ms});
    CHECK(WaitFor([&] { return watcher.beeps == 4 && watcher.startSounds == 1; }, 5s));
    MESSAGE("beeps ", watcher.beeps.load(), " start sounds ", watcher.startSounds.load(), " buffers ",
            watcher.buffers.load());
    sound.SetStreamWanted(false);
    // The start sound plays on, then a few seconds of quiet, then no stream.
    CHECK(WaitFor([&] { return watcher.SinceLastBuffer() > 1s; }, 12s));
    const int buffers = watcher.buffers;
    std::this_thread::sleep_for(300ms);
    CHECK(watcher.buffers == buffers);

    // The next countdown brings a new stream.
    sound.SetStreamWanted(true);
    SoundSessionProbe(sound).SimpleBeep({SteadyNow(), 500ms});
    CHECK(WaitFor([&] { return watcher.beeps == 5; }, 3s));
    SoundSessionProbe(sound).SetMixObserver(nullptr);
}

TEST_CASE("closing while the stream plays ends at once")
{
    if (ExpectNoDevice())
        return;
    Watcher watcher;
    auto sound = std::make_unique<WindowsSound>();
    SoundSessionProbe(*sound).SetMixObserver(&watcher);
    REQUIRE(sound->Open(StartWav()) == "");
    sound->SetStreamWanted(true);
    SoundSessionProbe(*sound).PlayStartSound({SteadyNow(), 0ms});
    REQUIRE(WaitFor([&] { return watcher.startSounds == 1; }, 3s));
    SoundSessionProbe(*sound).SetMixObserver(nullptr);
    CHECK(Timed([&] { sound.reset(); }) < 100ms);
}

TEST_CASE(
    "without a sound device: said at opening and once at every countdown, never waited for, and the countdown runs "
    "silent")
{
    if (!ExpectNoDevice())
        return;
    std::mutex lock;
    std::vector<std::string> told;
    WindowsSound sound;
    sound.SetErrorReport([&](const std::string& text) {
        const std::lock_guard held(lock);
        told.push_back(text);
    });
    const auto toldCount = [&] {
        const std::lock_guard held(lock);
        return told.size();
    };
    std::string opened;
    CHECK(Timed([&] { opened = sound.Open(StartWav()); }) < 1s);
    CHECK(opened != "");
    // A countdown of three ticks, each laid when the tick before comes.
    const auto countdown = [&] {
        CHECK(Timed([&] { sound.SetStreamWanted(true); }) < 5ms);
        const Nanos beat = SteadyNow();
        for (int tick = 1; tick <= 3; ++tick) {
            CHECK(Timed([&] { SoundSessionProbe(sound).LayTick({0, tick == 3}, {beat, tick * 500ms}); }) < 5ms);
            std::this_thread::sleep_until(std::chrono::steady_clock::time_point(beat + tick * 500ms));
        }
        sound.SetStreamWanted(false);
    };
    countdown();
    CHECK(WaitFor([&] { return toldCount() == 1; }, 1s));
    std::this_thread::sleep_for(500ms);
    CHECK(toldCount() == 1);
    MESSAGE("open: ", opened, "; start: ", told.front());
    countdown(); // the next countdown tries again
    CHECK(WaitFor([&] { return toldCount() == 2; }, 3s));
}

TEST_CASE("Stop takes back a start sound not yet begun, and says so of one the output already has")
{
    if (ExpectNoDevice())
        return;
    Watcher watcher;
    WindowsSound sound;
    SoundSessionProbe(sound).SetMixObserver(&watcher);
    REQUIRE(sound.Open(StartWav()) == "");
    sound.SetStreamWanted(true);
    REQUIRE(WaitFor([&] { return sound.StreamOpen(); }, 3s));
    std::this_thread::sleep_for(300ms);
    // Laid for 400 ms ahead, stopped 100 ms before: never mixed.
    SoundSessionProbe(sound).LayTick({0, true}, {SteadyNow(), 400ms});
    std::this_thread::sleep_for(300ms);
    CHECK(sound.Silence());
    std::this_thread::sleep_for(400ms);
    CHECK(watcher.startSounds == 0);
    CHECK(watcher.beeps == 0);
    // Once it has begun, the output holds it: the release was given.
    SoundSessionProbe(sound).LayTick({0, true}, {SteadyNow(), 100ms});
    REQUIRE(WaitFor([&] { return watcher.startSounds == 1; }, 2s));
    CHECK(!sound.Silence());
    CHECK(SoundSessionProbe(sound).StartSoundPlaying());
    sound.SetStreamWanted(false);
    SoundSessionProbe(sound).SetMixObserver(nullptr);
}
