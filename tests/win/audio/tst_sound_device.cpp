// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

// The Windows sound against the system's real output (under Wine, a private
// sound server's null sink): the stream is there while wanted and goes when
// the sounds have ended, and closing never waits for the device. Run with
// LUMAREK_EXPECT_NO_DEVICE=1 where there is no sound server at all.

#include "win/audio/windows_sound.h"

#include "sound/mix_observer.h"
#include "sound/voice_mixer.h"

#include <doctest/doctest.h>

#include <atomic>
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

template <class Condition> bool WaitFor(Condition condition, Nanos limit)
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
    sound.SetMixObserver(&watcher);
    REQUIRE(sound.Open(StartWav()) == "");
    // Opened and checked; a moment of silence at start-up, then no stream while idle.
    CHECK(WaitFor([&] { return watcher.buffers > 0 && watcher.SinceLastBuffer() > 1s; }, 6s));
    const int idleBuffers = watcher.buffers;
    std::this_thread::sleep_for(300ms);
    CHECK(watcher.buffers == idleBuffers);

    REQUIRE(sound.SetStreamWanted(true) == "");
    const Nanos beat = SteadyNow();
    sound.SimpleBeep({beat, 500ms});
    sound.SimpleBeep({beat, 1000ms});
    sound.DefaultBeep({beat, 1000ms});
    CHECK(sound.PlayStartSound({beat, 1500ms}) == "");
    CHECK(WaitFor([&] { return watcher.beeps == 3 && watcher.startSounds == 1; }, 5s));
    sound.SetStreamWanted(false);
    // The start sound plays on, then a few seconds of quiet, then no stream.
    CHECK(WaitFor([&] { return watcher.SinceLastBuffer() > 1s; }, 12s));
    const int buffers = watcher.buffers;
    std::this_thread::sleep_for(300ms);
    CHECK(watcher.buffers == buffers);

    // The next countdown brings a new stream.
    REQUIRE(sound.SetStreamWanted(true) == "");
    sound.SimpleBeep({SteadyNow(), 500ms});
    CHECK(WaitFor([&] { return watcher.beeps == 4; }, 3s));
    sound.SetMixObserver(nullptr);
}

TEST_CASE("closing while the stream plays ends at once")
{
    if (ExpectNoDevice())
        return;
    Watcher watcher;
    auto sound = std::make_unique<WindowsSound>();
    sound->SetMixObserver(&watcher);
    REQUIRE(sound->Open(StartWav()) == "");
    REQUIRE(sound->SetStreamWanted(true) == "");
    sound->PlayStartSound({SteadyNow(), 0ms});
    REQUIRE(WaitFor([&] { return watcher.startSounds == 1; }, 3s));
    sound->SetMixObserver(nullptr);
    CHECK(Timed([&] { sound.reset(); }) < 100ms);
}

TEST_CASE("without a sound device: said at opening and at every countdown, and the countdown runs silent")
{
    if (!ExpectNoDevice())
        return;
    WindowsSound sound;
    std::string opened;
    CHECK(Timed([&] { opened = sound.Open(StartWav()); }) < 1s);
    CHECK(opened != "");
    std::string started;
    CHECK(Timed([&] { started = sound.SetStreamWanted(true); }) < 1s);
    CHECK(started != "");
    MESSAGE("open: ", opened, "; start: ", started);
    sound.SimpleBeep({SteadyNow(), 500ms});
    CHECK(sound.PlayStartSound({SteadyNow(), 500ms}) == "");
    sound.SetStreamWanted(false);
    CHECK(sound.SetStreamWanted(true) != ""); // the next countdown tries again
}
