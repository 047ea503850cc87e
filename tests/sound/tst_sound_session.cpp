// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

// The sound session's rules against a device of the test's own: when the
// stream opens and closes, what is told and how often, and that no caller
// ever waits for the device.

#include "sound/sound_session.h"
#include "support/sound_session_probe.h"

#include <doctest/doctest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

using namespace lumarek;
using namespace std::chrono_literals;

namespace {

// A device that opens as the script says: at once, with a failure, or not
// until it is let go; that can lose its stream; and whose stream mixes
// 256-frame buffers as they are due, but for a stall.
class FakeDevice : public SoundDevice {
public:
    struct Script {
        std::mutex lock;
        std::condition_variable changed;
        std::string log;
        std::string failWith; // the next opens fail so
        int failTimes = -1;   // ... this many of them, where not -1
        int opens = 0;
        Nanos openedAt{};
        bool lastFailed = false;
        bool hang = false; // the next open waits until let go
        bool playing = false;
        bool stalled = false;
        Nanos delay{};          // what the output says it adds
        std::thread::id caller; // the test's thread, which the device never sees
        bool calledFromCaller = false;
        void Log(const std::string& what) { log += (log.empty() ? "" : " ") + what; }
    };
    explicit FakeDevice(std::shared_ptr<Script> script) : script_(std::move(script)) {}
    ~FakeDevice() override { StopMixing(); }

    std::string Open(VoiceMixer& mixer) override
    {
        std::unique_lock held(script_->lock);
        Seen();
        script_->changed.wait(held, [&] { return !script_->hang; });
        ++script_->opens;
        const std::string error = script_->failWith;
        if (script_->failTimes > 0 && --script_->failTimes == 0)
            script_->failWith.clear();
        // Tries again after a failure are one entry, until something is told.
        if (error.empty() || !script_->lastFailed)
            script_->Log(error.empty() ? "open" : "open:" + error);
        script_->lastFailed = !error.empty();
        script_->playing = error.empty();
        if (!error.empty())
            return error;
        script_->openedAt = SteadyNow();
        held.unlock();
        mixing_ = true;
        mixer_ = std::thread([this, &mixer] { Mix(mixer); });
        return {};
    }
    bool Playing() override
    {
        const std::lock_guard held(script_->lock);
        Seen();
        return script_->playing;
    }
    void Close() override
    {
        StopMixing();
        const std::lock_guard held(script_->lock);
        Seen();
        script_->Log("close");
        script_->playing = false;
    }
    Nanos HeardAfterAsk() const override
    {
        const std::lock_guard held(script_->lock);
        return script_->delay;
    }

private:
    void Seen() { script_->calledFromCaller |= std::this_thread::get_id() == script_->caller; }
    void Mix(VoiceMixer& mixer)
    {
        constexpr int Frames = 256;
        std::vector<std::int16_t> buffer(Frames * 2);
        Nanos due = SteadyNow();
        while (mixing_) {
            std::this_thread::sleep_until(std::chrono::steady_clock::time_point(due));
            due += Frames * std::chrono::seconds(1) / 44100;
            bool stalled = false;
            Nanos delay{}; // what the output says it adds
            {
                const std::lock_guard held(script_->lock);
                stalled = script_->stalled;
            }
            if (!stalled)
                mixer.Render(buffer.data(), Frames, SteadyNow());
        }
    }
    void StopMixing()
    {
        mixing_ = false;
        if (mixer_.joinable())
            mixer_.join();
    }
    std::shared_ptr<Script> script_;
    std::atomic<bool> mixing_{false};
    std::thread mixer_;
};

const std::string Lost = std::string("told:") + SoundSession::OutputLost + "\n";

// Each event, then what the device and the error report saw: "start" and
// "stop" (a countdown wants the stream, or no longer), "lay" (a tick's
// sounds), "release" (the release tick's, its start sound among them),
// "w<ms>" (waits), "fail" / "fail<n>" / "ok" (how the next opens go: all of
// them, n of them), "hang" / "go" (the next open waits, or is let go),
// "lose" (the stream ends by itself), "stall" / "thaw" (the stream mixes
// nothing meanwhile), "delay<ms>" (what the output says it adds from the
// next stream on), "added<ms>" (what the user adds, --sound-delay).
// Told texts appear in the log as "told:<text>"; "end" where the session
// ends, and what its thread does after.
std::string Run(const std::string& events, bool atStartup = false)
{
    auto script = std::make_shared<FakeDevice::Script>();
    script->caller = std::this_thread::get_id();
    Nanos ending{};
    {
        SoundSession session(std::make_unique<FakeDevice>(script), 44100, 2);
        session.SetStartSound(std::make_shared<StartSound>(std::vector<std::int16_t>(8820, 1000), 2));
        session.SetErrorReport([&](const std::string& text) {
            const std::lock_guard held(script->lock);
            script->Log("told:" + text);
            script->lastFailed = false;
        });
        if (atStartup) {
            session.BeginOpen();
            const std::string error = session.FinishOpen();
            const std::lock_guard held(script->lock);
            script->Log("startup:" + error);
        }
        std::istringstream in(events);
        Nanos beat = SteadyNow();
        int tick = 0;
        for (std::string e; in >> e;) {
            const auto set = [&](auto&& change) {
                const std::lock_guard held(script->lock);
                change();
                script->changed.notify_all();
            };
            const Nanos before = SteadyNow();
            if (e == "start") {
                session.SetStreamWanted(true);
                beat = SteadyNow();
                tick = 0;
            } else if (e == "stop") {
                session.SetStreamWanted(false);
            } else if (e == "lay") {
                SoundSessionProbe(session).LayTick({}, {beat, ++tick * TickInterval});
            } else if (e == "release") {
                SoundSessionProbe(session).LayTick({0, true}, {beat, ++tick * TickInterval});
            } else if (e[0] == 'w') {
                std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(e.substr(1))));
            } else if (e.rfind("fail", 0) == 0) {
                set([&] {
                    script->failWith = "no";
                    script->failTimes = e.size() > 4 ? std::stoi(e.substr(4)) : -1;
                });
            } else if (e.rfind("delay", 0) == 0) {
                set([&] { script->delay = std::chrono::milliseconds(std::stoi(e.substr(5))); });
            } else if (e.rfind("added", 0) == 0) {
                session.SetSoundDelay(std::chrono::milliseconds(std::stoi(e.substr(5))));
            } else if (e == "stall") {
                set([&] { script->stalled = true; });
            } else if (e == "thaw") {
                set([&] { script->stalled = false; });
            } else if (e == "ok") {
                set([&] { script->failWith.clear(); });
            } else if (e == "hang") {
                set([&] { script->hang = true; });
            } else if (e == "go") {
                set([&] { script->hang = false; });
            } else if (e == "lose") {
                set([&] { script->playing = false; });
            }
            if (e[0] != 'w')
                CHECK_MESSAGE(SteadyNow() - before < 20ms, e); // nobody waits for the device
        }
        const std::lock_guard held(script->lock);
        script->Log("end");
        ending = SteadyNow();
    }
    CHECK(SteadyNow() - ending < SoundSession::ExitWait + 30ms); // the end waits for no device
    {
        const std::lock_guard held(script->lock);
        script->hang = false; // a device that hung lets go after the end
        script->changed.notify_all();
    }
    std::this_thread::sleep_for(50ms);
    const std::lock_guard held(script->lock);
    CHECK(!script->calledFromCaller);
    return script->log;
}

} // namespace

TEST_CASE("the sound session against a device: streams, losses and what is told")
{
    const struct {
        std::string name;
        const char* events;
        bool atStartup;
        std::string log;
    } rows[] = {
        {"start-up opens to see the device answer, then lets it go", "w1800", true, "open startup: close end"},
        {"a countdown's stream from Start until a while after Stop", "start w100 stop w1300", false, "open end close"},
        {"... and gone IdleClose after Stop", "start w100 stop w1700", false, "open close end"},
        {"wanted again before it went: the same stream", "start w100 stop w500 start w1700", false, "open end close"},
        {"a failed open is told once a countdown", "fail start w100 lay w500 lay w500 lay", false,
         "open:no " + Lost + "no open:no end"},
        {"the next countdown tries again and tells again", "fail start w100 stop start w100", false,
         "open:no " + Lost + "no open:no " + Lost + "no end"},
        {"a lost stream comes back at once", "start w100 lose w300", false, "open close open end close"},
        {"lost, and the device cannot be opened again: told once", "start w100 fail lose w300 lay w500 lay", false,
         "open close open:no " + Lost + "no open:no end"},
        {"... and tried again until it opens", "start w100 fail lose w300 lay ok w300 lay", false,
         "open close open:no " + Lost + "no open:no open end close"},
        {"an output that fails a few times comes back within the countdown", "fail3 start w800", false,
         "open:no " + Lost + "no open:no open end close"},
        {"no countdown, no tries", "fail start w100 stop w700", false, "open:no " + Lost + "no end"},
        {"a release laid and heard: nothing told", "start w100 release w1000", false, "open end close"},
        {"an output's delay within reach: nothing told", "delay1500 start w300", false, "open end close"},
        {"an output's delay beyond reach: told once a countdown with its figures",
         "delay1550 start w300 stop start w300", false,
         "open told:" + SoundSession::TooLongDelay(1550ms) + " told:" + SoundSession::TooLongDelay(1550ms)
             + " end close"},
        {"the delay the user adds counts with the output's", "delay1300 added250 start w300", false,
         "open told:" + SoundSession::TooLongDelay(1550ms) + " end close"},
        {"a release laid through a stall past its time: told once", "start w100 release stall w700 thaw w300", false,
         std::string("open told:") + SoundSession::StartSoundMissed + " end close"},
        {"a device that hangs is told at the first sounds after OpenWait", "hang start lay w450 lay w100", false,
         "told:The sound server did not answer within 0.4 s end open close"},
        {"... once only, and its stream is used when it comes", "hang start lay w450 lay w100 lay go w100", false,
         "told:The sound server did not answer within 0.4 s open end close"},
        {"the end never waits for a device that hangs", "hang start w100", false, "end open close"},
    };
    for (const auto& row : rows) {
        CAPTURE(row.name);
        CHECK(Run(row.events, row.atStartup) == row.log);
    }
}

// The output's reported delay and the one the user adds are both laid
// ahead: each beep is mixed that much earlier than through an output of no
// delay (which mixes the device's own queue ahead of the tick). The schedule
// is given once, at Start, and the caller then does nothing until the last
// tick, as a window held all that time: the session lays every tick itself.
TEST_CASE("the sound session gives each sound the output's whole delay before its tick")
{
    struct Mixed : MixObserver {
        std::mutex lock;
        std::vector<Nanos> beeps;
        void BeepStarted(Beep, Nanos callbackTime, int frame) override
        {
            const std::lock_guard held(lock);
            beeps.push_back(callbackTime + Nanos(std::int64_t(frame) * 1'000'000'000 / 44100));
        }
        void StartSoundStarted(Nanos, int) override {}
    };
    const struct {
        Nanos reported, added;
    } rows[] = {{0ms, 0ms}, {0ms, 200ms}, {120ms, 150ms}, {450ms, 0ms}, {900ms, 0ms}, {450ms, 450ms}};
    constexpr int Ticks = 3;
    std::optional<Nanos> noDelay; // where the first row's beeps lie from their ticks
    for (const auto& row : rows) {
        CAPTURE(row.reported.count());
        CAPTURE(row.added.count());
        auto script = std::make_shared<FakeDevice::Script>();
        script->delay = row.reported;
        Mixed mixed;
        SoundSession session(std::make_unique<FakeDevice>(script), 44100, 2);
        SoundSessionProbe(session).SetMixObserver(&mixed);
        session.SetSoundDelay(row.added);
        session.SetStreamWanted(true);
        // The first tick far enough ahead for the longest delay.
        const Nanos beat = SteadyNow();
        const Nanos first = beat + 1100ms;
        session.Give({beat, first, 0, {200, 200, 200, 200, 200}, TickNumber(Ticks - 1)});
        std::this_thread::sleep_until(std::chrono::steady_clock::time_point(first + (Ticks - 1) * TickInterval + 50ms));
        SoundSessionProbe(session).SetMixObserver(nullptr);
        const std::lock_guard held(mixed.lock);
        REQUIRE(mixed.beeps.size() == std::size_t(Ticks));
        for (std::size_t k = 0; k < std::size_t(Ticks); ++k) {
            const Nanos off = mixed.beeps[k] - (first + int(k) * TickInterval);
            if (!noDelay)
                noDelay = off;
            CHECK(std::chrono::abs(off - (*noDelay - row.reported - row.added)) < 1ms);
        }
    }
}

TEST_CASE("start-up waits for the device no longer than StartupWait")
{
    auto script = std::make_shared<FakeDevice::Script>();
    script->hang = true;
    SoundSession session(std::make_unique<FakeDevice>(script), 44100, 2);
    session.BeginOpen();
    const Nanos before = SteadyNow();
    CHECK(session.FinishOpen() == "The sound server did not answer within 0.8 s");
    const Nanos waited = SteadyNow() - before;
    CHECK(waited >= SoundSession::StartupWait - 5ms);
    CHECK(waited < SoundSession::StartupWait + 100ms);
    const std::lock_guard held(script->lock);
    script->hang = false;
    script->changed.notify_all();
}

TEST_CASE("a countdown whose stream cannot be opened tries again every 100 to 250 ms, and waits for no try")
{
    auto script = std::make_shared<FakeDevice::Script>();
    script->failWith = "no";
    SoundSession session(std::make_unique<FakeDevice>(script), 44100, 2);
    session.SetStreamWanted(true);
    std::this_thread::sleep_for(1s);
    {
        const std::lock_guard held(script->lock);
        CAPTURE(script->opens);
        CHECK(script->opens >= 1 + 1000 / 250);
        CHECK(script->opens <= 1 + 1000 / 100);
        script->failWith.clear();
    }
    const Nanos answered = SteadyNow();
    std::this_thread::sleep_for(SoundSession::RetryEvery + 50ms);
    const std::lock_guard held(script->lock);
    CHECK(script->playing);
    CHECK(script->openedAt - answered <= SoundSession::RetryEvery);
}
