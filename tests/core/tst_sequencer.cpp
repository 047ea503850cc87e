// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "core/sequencer.h"
#include "support/recorder.h"
#include "support/timeline.h"

#include <doctest/doctest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <sstream>
#include <string>

using namespace lumarek;

namespace {

// The sound as the countdown sees it: each schedule given and taken back,
// logged among the window's effects ("give <next tick> <lamp ticks>
// r<release>", "take back"); how often it was asked to be silent, and
// whether a start sound was beyond taking back then.
struct SoundPort : CountdownSound {
    explicit SoundPort(std::vector<std::string>& windowLog) : log(windowLog) {}
    std::vector<std::string>& log;
    std::optional<CountdownSchedule> given;
    std::optional<TickSounds> laid; // for the next tick, until taken back
    bool startSoundOut = false;
    int silenced = 0;
    void Give(const CountdownSchedule& schedule) override
    {
        given = schedule;
        laid = schedule.SoundsOf(schedule.next);
        std::string lamps;
        for (TickNumber lamp : schedule.lampTimes)
            lamps += (lamps.empty() ? "" : ",") + std::to_string(lamp);
        log.push_back("give " + std::to_string(schedule.next) + " " + lamps + " r" + std::to_string(schedule.release));
    }
    void TakeBack() override
    {
        given.reset();
        laid.reset();
        log.push_back("take back");
    }
    bool Silence() override
    {
        ++silenced;
        return !startSoundOut;
    }
};

// A countdown driven tick by tick with r fixed, as the timer would drive it.
struct Rig {
    explicit Rig(unsigned r = 0)
        : sequencer(
            window,
            [this] {
                ++draws;
                return r_;
            },
            &sound),
          r_(r)
    {
    }
    Recorder window;
    SoundPort sound{window.log};
    Sequencer sequencer;
    int draws = 0;

    void Set(int lightDelay, int time1)
    {
        sequencer.TakeLightDelay(TickNumber(lightDelay));
        sequencer.TakeTime1(TickNumber(time1));
    }
    // Ticks while the timer is on: the timeline of what the window showed
    // and what was laid to be heard (support/timeline.h).
    std::string RunToEnd(int maxTicks = 300)
    {
        std::vector<testing::TickSeen> ticks;
        std::array<bool, 5> litBefore{};
        for (std::size_t lamp = 0; lamp < 5; ++lamp)
            litBefore[lamp] = window.lamps[lamp] == LampPicture::Lit;
        for (int i = 0; i < maxTicks && window.timer; ++i) {
            testing::TickSeen tick;
            tick.heard = sound.laid;
            sound.laid.reset();
            sequencer.Tick();
            tick.counter = window.counterText;
            for (std::size_t lamp = 0; lamp < 5; ++lamp)
                tick.lit[lamp] = window.lamps[lamp] == LampPicture::Lit;
            tick.timer = window.timer;
            ticks.push_back(tick);
        }
        return testing::Timeline(ticks, litBefore);
    }

private:
    unsigned r_;
};

} // namespace

TEST_CASE("a countdown's timeline")
{
    for (const testing::TimelineRow& row : testing::TimelineRows) {
        CAPTURE(row.name);
        Rig rig(row.r);
        rig.Set(row.lightDelay, row.time1);
        rig.sequencer.StartStop();
        CHECK(int(rig.sequencer.ReleaseTime()) == row.releaseTime);
        CHECK(rig.RunToEnd() == row.timeline);
        CHECK(rig.sequencer.Phase() == CountdownPhase::Idle);
        CHECK(int(rig.sequencer.ImpulseCount()) == (row.releaseTime + 1) % 256);
        CHECK(rig.window.counterText == std::to_string(row.releaseTime));
        for (LampPicture lamp : rig.window.lamps)
            CHECK(lamp == LampPicture::Unlit);
        CHECK(rig.window.caption == "&Start");
        CHECK(!rig.sound.given);
    }
}

TEST_CASE("every tick blinks, counts and beeps once")
{
    Rig rig(5);
    rig.Set(2, 20);
    rig.sequencer.StartCounting();
    Colour before = rig.window.led;
    for (int tick = 0; tick <= 35; ++tick) { // release on 35
        CAPTURE(tick);
        REQUIRE(rig.sound.laid); // its simple beep, given by the tick before
        rig.window.log.clear();
        rig.sequencer.Tick();
        REQUIRE(rig.window.log.size() >= 2);
        CHECK(rig.window.log.at(0) == (before == BrightYellow ? "led dim" : "led bright"));
        CHECK(rig.window.log.at(1) == "counter " + std::to_string(tick));
        // The schedule from the next tick given once, unless this one ended the countdown.
        const auto lays = std::count_if(rig.window.log.begin(), rig.window.log.end(),
                                        [](const std::string& e) { return e.starts_with("give "); });
        CHECK(lays == (tick < 35 ? 1 : 0));
        before = rig.window.led;
    }
    CHECK(!rig.window.timer);
}

TEST_CASE("the LED blinks between bright and dim yellow on the countdown's own phase")
{
    // Events: "r" the LED reset as start-up does, "t" a tick, "s" Start/Stop,
    // "w" the window's LED painted white behind the countdown's back. Logged:
    // the LED after each tick, "b" bright or "d" dim.
    const struct {
        const char* name;
        const char* events;
        std::string blinks;
    } rows[] = {
        {"after start-up the first tick dims it", "r s t t t", "dbd"},
        {"before start-up the first tick lights it", "s t t t", "bdb"},
        {"a Stop and a new Start go on with the blink", "r s t s s t t", "dbd"},
        {"what the window shows is not asked back", "r s t w t w t", "dbd"},
        {"a tick between countdowns blinks too", "r t s t", "db"},
    };
    for (const auto& row : rows) {
        CAPTURE(row.name);
        Rig rig;
        rig.Set(2, 20);
        std::istringstream events(row.events);
        std::string blinks;
        for (std::string event; events >> event;) {
            if (event == "r") {
                rig.sequencer.ResetLed();
                CHECK(rig.window.led == BrightYellow);
            } else if (event == "s") {
                rig.sequencer.StartStop();
            } else if (event == "w") {
                rig.window.led = White;
            } else {
                rig.sequencer.Tick();
                blinks += rig.window.led == BrightYellow ? "b" : rig.window.led == DimYellow ? "d" : "?";
            }
        }
        CHECK(blinks == row.blinks);
    }
}

TEST_CASE("the countdown decides from its own phase, not from the window's timer")
{
    // The window's timer found off behind the countdown's back (a window
    // that stopped it, a recorder reset): Pauza still pauses, a tick still
    // gives the next schedule, Time1 still moves the lamps heard.
    Rig rig(0);
    rig.Set(2, 20);
    rig.sequencer.StartStop();
    rig.window.timer = false;
    rig.window.log.clear();
    rig.sequencer.Tick();
    CHECK(rig.window.log.back() == "give 1 20,22,24,26,28 r30");
    rig.window.log.clear();
    rig.sequencer.TakeTime1(5);
    CHECK(rig.window.log == (std::vector<std::string>{"give 1 5,7,9,11,13 r30"}));
    rig.window.log.clear();
    rig.sequencer.PauseCounting();
    CHECK(rig.window.log == (std::vector<std::string>{"take back"})); // the timer is off as told already
    CHECK(rig.sequencer.Phase() == CountdownPhase::Paused);
    rig.window.timer = true;
    rig.window.log.clear();
    rig.sequencer.PauseCounting();
    CHECK(rig.sequencer.Phase() == CountdownPhase::Running);
    CHECK(rig.window.log.back() == "give 1 5,7,9,11,13 r30");
}

TEST_CASE("the effects of one tick come in order")
{
    // Lamps and release on the first tick: everything a tick can do.
    Rig rig(0);
    rig.Set(0, 0);
    rig.sequencer.ResetLed();
    rig.sequencer.StartCounting();
    CHECK(rig.window.log.back() == "caption &Stop");
    CHECK(rig.window.log.end()[-2] == "give 0 0,0,0,0,0 r0"); // given at Start, heard on the first tick
    rig.window.log.clear();
    rig.sequencer.Tick();
    const std::vector<std::string> expected = {
        "led dim",     "counter 0",   "lamp1 lit",   "lamp2 lit",   "lamp3 lit",
        "lamp4 lit",   "lamp5 lit",   "lamp1 unlit", "lamp2 unlit", "lamp3 unlit",
        "lamp4 unlit", "lamp5 unlit", "timer off",   "take back",   "caption &Start",
    };
    CHECK(rig.window.log == expected);
    CHECK(int(rig.sequencer.ImpulseCount()) == 1);
}

TEST_CASE("StartCounting sets up a countdown")
{
    Rig rig(7);
    rig.Set(2, 20);
    for (int i = 0; i < 99; ++i) // a count left over: ticks count between countdowns too
        rig.sequencer.Tick();
    REQUIRE(int(rig.sequencer.ImpulseCount()) == 99);
    rig.sequencer.TakeLightDelay(5); // changed since the lamp ticks were last worked out
    rig.window.log.clear();
    rig.window.beat.Start(std::chrono::seconds(7));
    rig.sequencer.StartStop();
    const std::vector<std::string> expected = {
        "lamp1 unlit",
        "lamp2 unlit",
        "lamp3 unlit",
        "lamp4 unlit",
        "lamp5 unlit",
        "timer on",
        "give 0 20,25,30,35,40 r52",
        "caption &Stop",
    };
    CHECK(rig.window.log == expected);
    // On the timer's own beat.
    REQUIRE(rig.sound.given);
    CHECK(rig.sound.given->beatStart == rig.window.beat.BeatStart());
    CHECK(rig.sound.given->nextDue == rig.window.beat.Due());
    CHECK(int(rig.sequencer.ImpulseCount()) == 0);
    const std::array<int, 5> lampTimes = {rig.sequencer.Time1(), rig.sequencer.Time2(), rig.sequencer.Time3(),
                                          rig.sequencer.Time4(), rig.sequencer.Time5()};
    CHECK(lampTimes == std::array<int, 5>{20, 25, 30, 35, 40});
    CHECK(int(rig.sequencer.ReleaseTime()) == 40 + 5 + 7);
    CHECK(rig.sequencer.Phase() == CountdownPhase::Running);
    CHECK(rig.draws == 1);
}

TEST_CASE("Stop during a countdown darkens at once, without sound")
{
    Rig rig(3);
    rig.Set(2, 20);
    rig.sequencer.StartStop();
    for (int i = 0; i < 23; ++i)
        rig.sequencer.Tick();
    CHECK(rig.window.lamps[1] == LampPicture::Lit);
    rig.window.log.clear();
    rig.sequencer.StartStop();
    const std::vector<std::string> expected = {
        "lamp1 unlit", "lamp2 unlit", "lamp3 unlit", "lamp4 unlit",
        "lamp5 unlit", "timer off",   "take back",   "caption &Start",
    };
    CHECK(rig.window.log == expected);
    CHECK(!rig.sound.laid);
    CHECK(rig.window.counterText == "22");
    CHECK(rig.sequencer.Phase() == CountdownPhase::Idle);

    rig.sequencer.StartStop(); // a fresh countdown from 0
    rig.sequencer.Tick();
    CHECK(rig.window.counterText == "0");
    CHECK(rig.draws == 2);
}

TEST_CASE("Pauza twice resumes where the countdown stood")
{
    Rig rig(6);
    rig.Set(2, 20);
    rig.sequencer.StartStop();
    for (int i = 0; i < 21; ++i)
        rig.sequencer.Tick();
    rig.window.log.clear();
    rig.sequencer.PauseCounting();
    CHECK(rig.window.log == (std::vector<std::string>{"timer off", "take back"}));
    CHECK(rig.sequencer.Phase() == CountdownPhase::Paused);
    CHECK(rig.sequencer.Running());
    CHECK(rig.window.caption == "&Stop");
    CHECK(rig.window.lamps[0] == LampPicture::Lit);
    rig.window.log.clear();
    rig.sequencer.PauseCounting();
    // A fresh interval, and the sounds on it.
    CHECK(rig.window.log == (std::vector<std::string>{"timer on", "give 21 20,22,24,26,28 r36"}));
    CHECK(rig.sequencer.Phase() == CountdownPhase::Running);
    CHECK(int(rig.sequencer.ImpulseCount()) == 21);
    CHECK(rig.RunToEnd() == "22:L2+ 24:L3+ 26:L4+ 28:L5+ 36:S");
    CHECK(rig.draws == 1);
}

TEST_CASE("Stop while paused ends the countdown")
{
    Rig rig;
    rig.Set(2, 20);
    rig.sequencer.StartStop();
    rig.sequencer.Tick();
    rig.sequencer.PauseCounting();
    CHECK(!rig.window.timer);
    rig.sequencer.StartStop();
    CHECK(rig.sequencer.Phase() == CountdownPhase::Idle);
    CHECK(!rig.window.timer);
    CHECK(!rig.sound.given);
    CHECK(rig.window.caption == "&Start");
}

TEST_CASE("a Stop or Pauza once the start sound is beyond taking back is the release")
{
    // Lamps at 20, 22, ..., 28; the release at 30. "s" Stop, "p" Pauza,
    // each after `ticks` ticks; `out` where the output already holds a start
    // sound. What the window then shows: the counter, and whether it ended
    // as the release does.
    struct Row {
        const char* name;
        int ticks;
        const char* press;
        bool out;
        std::string counter;
        bool released;
    };
    const Row rows[] = {
        {"Stop with the release next, its sound still to come", 30, "s", false, "29", false},
        {"Stop with the release's sound on its way", 30, "s", true, "30", true},
        {"Pauza with the release's sound on its way", 30, "p", true, "30", true},
        {"Pauza with the release next, its sound still to come", 30, "p", false, "29", false},
        // A start sound of an earlier countdown, still playing, is no release of this one.
        {"Stop earlier, a start sound still out", 25, "s", true, "24", false},
        {"Stop while paused on the release tick", 30, "p s", false, "29", false},
    };
    for (const Row& row : rows) {
        CAPTURE(row.name);
        Rig rig;
        rig.Set(2, 20);
        rig.sequencer.StartStop();
        for (int i = 0; i < row.ticks; ++i)
            rig.sequencer.Tick();
        rig.sound.silenced = 0;
        rig.sound.startSoundOut = row.out;
        std::istringstream presses(row.press);
        for (std::string press; presses >> press;) {
            if (press == "p")
                rig.sequencer.PauseCounting();
            else
                rig.sequencer.StartStop();
            rig.sound.startSoundOut = false; // the first press took back what it could
        }
        CHECK(rig.sound.silenced >= 1);
        CHECK(rig.window.counterText == row.counter);
        const bool paused = !row.released && std::string(row.press) == "p";
        CHECK(rig.sequencer.Phase() == (paused ? CountdownPhase::Paused : CountdownPhase::Idle));
        for (LampPicture lamp : rig.window.lamps)
            CHECK(lamp == (paused ? LampPicture::Lit : LampPicture::Unlit));
        CHECK(!rig.window.timer);
        CHECK(rig.window.caption == (rig.sequencer.Running() ? "&Stop" : "&Start"));
        if (row.released)
            CHECK(int(rig.sequencer.ImpulseCount()) == 31);
    }
}

TEST_CASE("Pauza while idle changes nothing")
{
    for (bool afterACountdown : {false, true}) {
        CAPTURE(afterACountdown);
        Rig rig(0);
        rig.Set(2, 20);
        if (afterACountdown) {
            rig.sequencer.StartStop();
            rig.RunToEnd();
        }
        const int count = rig.sequencer.ImpulseCount();
        rig.window.log.clear();
        rig.sequencer.PauseCounting();
        rig.sequencer.PauseCounting();
        rig.sequencer.PauseCounting();
        CHECK(rig.window.log.empty());
        CHECK(!rig.window.timer);
        CHECK(rig.sequencer.Phase() == CountdownPhase::Idle);
        CHECK(int(rig.sequencer.ImpulseCount()) == count);
        // Start still begins a normal countdown afterwards.
        rig.sequencer.StartStop();
        CHECK(rig.RunToEnd() == "20:L1+ 22:L2+ 24:L3+ 26:L4+ 28:L5+ 30:S");
    }
}

TEST_CASE("a new Time1 during a countdown moves the lamps")
{
    // Started with the defaults and r 4: release at 34; changed at counter 10.
    const std::pair<int, std::string> rows[] = {
        {12, "12:L1+ 14:L2+ 16:L3+ 18:L4+ 20:L5+ 34:S"}, // lamps move earlier
        {8, "10:L2+ 12:L3+ 14:L4+ 16:L5+ 34:S"},         // the first lamp's tick has passed
        {30, "30:L1+ 32:L2+ 34:+S"},                     // lamps at and after the release: lit and dark at once
        {10, "10:L1+ 12:L2+ 14:L3+ 16:L4+ 18:L5+ 34:S"}, // onto the tick whose sounds are laid
        {9, "11:L2+ 13:L3+ 15:L4+ 17:L5+ 34:S"},         // just past it
    };
    for (const auto& [newTime1, rest] : rows) {
        CAPTURE(newTime1);
        Rig rig(4);
        rig.Set(2, 20);
        rig.sequencer.StartStop();
        for (int i = 0; i < 10; ++i)
            rig.sequencer.Tick();
        rig.sequencer.TakeTime1(TickNumber(newTime1));
        CHECK(rig.RunToEnd() == rest);
    }
}

TEST_CASE("the schedule is given, given again and taken back as the countdown goes")
{
    // Defaults, r 0 (lamps 20..28, release 30). Events: "t" a tick, "t5" five,
    // "p" Pauza, "s" Start/Stop, "T<n>" Time1 := n as the field leaves it.
    // Logged: each schedule given and taken back, and "|" after each event.
    const std::string lamps = " 20,22,24,26,28 r30";
    const struct {
        std::string name;
        const char* events;
        std::string sounds;
    } rows[] = {
        {"Start gives the schedule from the first tick", "s", "give 0" + lamps + " |"},
        {"each tick gives it from the next", "s t t",
         "give 0" + lamps + " | give 1" + lamps + " | give 2" + lamps + " |"},
        {"the release takes it back", "s t30 t", "give 0" + lamps + " | give 30" + lamps + " | take back |"},
        {"Pauza takes it back, and the resume gives it again", "s t p p",
         "give 0" + lamps + " | give 1" + lamps + " | take back | give 1" + lamps + " |"},
        {"Stop takes it back", "s t s", "give 0" + lamps + " | give 1" + lamps + " | take back |"},
        {"Stop while paused has nothing left but says so", "s p s", "give 0" + lamps + " | take back | take back |"},
        {"a new Time1 gives the new lamp ticks", "s t5 T5",
         "give 0" + lamps + " | give 5" + lamps + " | give 5 5,7,9,11,13 r30 |"},
        {"Time1 while paused gives nothing until the resume", "s t5 p T5 p",
         "give 0" + lamps + " | give 5" + lamps + " | take back | | give 5 5,7,9,11,13 r30 |"},
        {"Time1 between countdowns gives nothing", "s t31 T3", "give 0" + lamps + " | take back | |"},
    };
    for (const auto& row : rows) {
        CAPTURE(row.name);
        Rig rig(0);
        rig.Set(2, 20);
        std::istringstream events(row.events);
        std::string event, log;
        const auto sounds = [&] {
            for (const std::string& e : rig.window.log)
                if (e.starts_with("give ") || e == "take back")
                    log += e + " ";
            log += "|";
            rig.window.log.clear();
        };
        while (events >> event) {
            if (event[0] == 't') {
                const int count = event.size() > 1 ? std::stoi(event.substr(1)) : 1;
                for (int i = 0; i < count; ++i) {
                    if (i == count - 1)
                        rig.window.log.clear(); // only the last tick's are logged
                    rig.sequencer.Tick();
                }
            } else if (event == "p") {
                rig.sequencer.PauseCounting();
            } else if (event == "s") {
                rig.sequencer.StartStop();
            } else if (event[0] == 'T') {
                rig.sequencer.TakeTime1(TickNumber(std::stoi(event.substr(1))));
            }
            sounds();
            log += " ";
        }
        log.pop_back();
        CHECK(log == row.sounds);
    }
}

TEST_CASE("the release digit is uniform over 0..9")
{
    // Chi-squared over 0..9 (9 degrees of freedom; 27.9 is p = 0.001).
    for (std::uint32_t seed : {0u, 1u, 43'199'999u, 86'399'999u}) {
        CAPTURE(seed);
        ClockSeededDigits draw(seed);
        std::array<int, 10> counts{};
        const int n = 100'000;
        for (int i = 0; i < n; ++i) {
            const unsigned r = draw();
            // Has to hold before r is used as an index into the ten counts.
            REQUIRE(r <= 9);
            ++counts[r];
        }
        double chi2 = 0;
        // Each digit is expected 10,000 times. If all ten were off by 100, each would add 100 *
        // 100 / 10,000 = 1, and the sum of 10 would pass.
        for (int c : counts)
            chi2 += (c - n / 10.0) * (c - n / 10.0) / (n / 10.0);
        CHECK(chi2 < 27.9);
    }
    CHECK(UtcTimeOfDayMs() < 24u * 60 * 60 * 1000);
}
