// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

// A whole countdown on the real beat, started from the keyboard and heard
// through the sound device; and the window on a monitor of another DPI.

#include "win_driver.h"

#include "support/behaviour_tables.h"
#include "support/sound_session_probe.h"

#include "sound/mix_observer.h"

#include <doctest/doctest.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>

using namespace rig;
using lumarek::FormControl;
using namespace std::chrono;

namespace {

// What the mixer lays into the sound, as it does (on the audio thread).
struct Heard : lumarek::MixObserver {
    std::atomic<int> simple{0}, byDefault{0}, start{0};
    void BeepStarted(lumarek::Beep kind, lumarek::Nanos, int) override
    {
        ++(kind == lumarek::Beep::Simple ? simple : byDefault);
    }
    void StartSoundStarted(lumarek::Nanos, int) override { ++start; }
};

} // namespace

TEST_CASE("a whole countdown from Enter: seen and heard on the beat")
{
    Started s(2);
    Heard heard;
    lumarek::SoundSessionProbe(s.form.MediaPlayer()).SetMixObserver(&heard);
    SetWindowTextW(s.Item(FormControl::LightDelayEdit), L"1");
    SetWindowTextW(s.Item(FormControl::Time1Edit), L"4");
    // Each field taken over by Enter, which moves the focus to Start/Stop;
    // then Enter there starts.
    for (int field : {IdOf(FormControl::LightDelayEdit), IdOf(FormControl::Time1Edit)}) {
        REQUIRE(FocusOn(s.form.Handle(), s.Item(field)));
        Press({VK_RETURN});
        REQUIRE(WaitFor([&] { return GetFocus() == s.Item(FormControl::StartStopButton); }));
    }
    REQUIRE(int(s.form.Countdown().LightDelay()) == 1);
    REQUIRE(int(s.form.Countdown().Time1()) == 4);
    // What each tick was laid to sound, by the tick before it (or by Start).
    std::optional<lumarek::TickSounds> laid, forNextTick;
    std::vector<std::optional<lumarek::TickSounds>> laidFor;
    lumarek::SoundSessionProbe(s.form.MediaPlayer())
        .SetLaidReport([&](const std::optional<lumarek::TickSounds>& sounds) { laid = sounds; });
    TickWatcher ticks(s.form);
    ticks.onTick = [&](const TickSeen&) {
        laidFor.push_back(forNextTick);
        forNextTick = laid;
    };
    Press({VK_RETURN});
    forNextTick = laid;
    REQUIRE(s.form.Countdown().Running());
    CHECK(Utf8Text(s.Item(FormControl::StartStopButton)) == "&Stop");
    // Lamps at 4 to 8 a tick apart; the release one interval and r = 2 later.
    REQUIRE(WaitFor([&] { return !s.form.Countdown().Running(); }, seconds(10)));
    REQUIRE(ticks.ticks.size() == 12);
    std::vector<lumarek::testing::TickSeen> seen;
    for (std::size_t i = 0; i < ticks.ticks.size(); ++i) {
        const TickSeen& tick = ticks.ticks[i];
        lumarek::testing::TickSeen shown;
        shown.counter = tick.counter;
        std::copy(std::begin(tick.lit), std::end(tick.lit), shown.lit.begin());
        shown.timer = tick.running; // no Pauza here: the timer runs as long as the countdown
        shown.heard = laidFor.at(i);
        seen.push_back(shown);
    }
    CHECK(lumarek::testing::Timeline(seen) == "4:L1+ 5:L2+ 6:L3+ 7:L4+ 8:L5+ 11:S");
    for (std::size_t i = 0; i < ticks.ticks.size(); ++i) {
        CAPTURE(i);
        const TickSeen& tick = ticks.ticks[i];
        CHECK(tick.counter == std::to_string(i));
        CHECK(tick.due == milliseconds(500) * int(i + 1));
        CHECK(tick.came >= tick.due); // never early
        CHECK(tick.came - tick.due < milliseconds(100));
    }
    CHECK(Utf8Text(s.Item(FormControl::StartStopButton)) == "&Start");
    CHECK(Utf8Text(s.Item(FormControl::Label1)) == "11");
    for (int lamp = 1; lamp <= 5; ++lamp)
        CHECK(!LampLit(s.form, lamp));
    CHECK(!s.form.Timer().isActive());
    // A beep a tick, one more for each lamp, and the start sound, all mixed.
    CHECK(WaitFor([&] { return heard.start == 1 && heard.simple == 12 && heard.byDefault == 5; }, seconds(2)));
    CHECK(heard.simple == 12);
    CHECK(heard.byDefault == 5);
    CHECK(heard.start == 1);
    lumarek::SoundSessionProbe(s.form.MediaPlayer()).SetMixObserver(nullptr);
    lumarek::SoundSessionProbe(s.form.MediaPlayer()).SetLaidReport(nullptr);
    CHECK(s.boxes.seen.empty());
}

TEST_CASE("whole countdowns, the delays typed and ticked to the end by the test")
{
    Folder data{ShippedDataFiles()};
    PlayTable(lumarek::testing::TimelineRows);
}

TEST_CASE("Stop, Pauza and the beat: no tick while paused, the counter goes on after")
{
    Started s;
    TickWatcher ticks(s.form);
    REQUIRE(FocusOn(s.form.Handle(), s.Item(FormControl::StartStopButton)));
    Press({'S'});
    REQUIRE(WaitFor([&] { return ticks.ticks.size() == 2; }, seconds(3)));
    Press({'P'});
    CHECK(!s.form.Timer().isActive());
    CHECK(s.form.Countdown().Running());
    // Nothing comes while paused: three beats' time.
    CHECK(!WaitFor([&] { return ticks.ticks.size() > 2; }, milliseconds(1500)));
    Press({VK_MENU, 'P'});
    REQUIRE(WaitFor([&] { return ticks.ticks.size() == 3; }, seconds(2)));
    CHECK(ticks.ticks[2].counter == "2");
    Press({VK_MENU, 'S'});
    CHECK(!s.form.Countdown().Running());
    CHECK(!WaitFor([&] { return ticks.ticks.size() > 3; }, milliseconds(1000)));
    CHECK(Utf8Text(s.Item(FormControl::Label1)) == "2"); // left as the last tick showed it
}

TEST_CASE("on a monitor of 144 DPI every place and size grows by half, and back at 96")
{
    Started s;
    const HWND form = s.form.Handle();
    const auto moveTo = [&](int dpi) {
        RECT frame;
        GetWindowRect(form, &frame);
        SendMessageW(form, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&frame));
    };
    const struct {
        int id, left, top, width, height;
    } rows[] = {
        {IdOf(FormControl::StartStopButton), 72, 128, 105, 25}, {IdOf(FormControl::PausaButton), 184, 128, 105, 25},
        {IdOf(FormControl::LightDelayEdit), 352, 136, 65, 21},  {IdOf(FormControl::Time1Edit), 424, 136, 65, 21},
        {IdOf(FormControl::Button1), 40, 128, 25, 25},          {IdOf(FormControl::Image1), 8, 8, 105, 105},
        {IdOf(FormControl::Image5), 424, 8, 105, 105},          {IdOf(FormControl::Shape1), 296, 136, 9, 9},
    };
    for (int dpi : {144, 96}) {
        CAPTURE(dpi);
        moveTo(dpi);
        const auto scaled = [dpi](int pixels) { return MulDiv(pixels, dpi, 96); };
        RECT client;
        GetClientRect(form, &client);
        CHECK(client.right == scaled(536));
        CHECK(client.bottom == scaled(165));
        for (const auto& row : rows) {
            CAPTURE(row.id);
            const RECT place = ClientRectOf(s.Item(row.id));
            CHECK(place.left == scaled(row.left));
            CHECK(place.top == scaled(row.top));
            CHECK(place.right - place.left == scaled(row.width));
            CHECK(place.bottom - place.top == scaled(row.height));
        }
        LOGFONTW font{};
        GetObjectW(reinterpret_cast<HFONT>(SendMessageW(s.Item(FormControl::StartStopButton), WM_GETFONT, 0, 0)),
                   sizeof font, &font);
        CHECK(font.lfHeight == -MulDiv(8, dpi, 72));
    }
}
