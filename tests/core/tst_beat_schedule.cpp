// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "core/beat_schedule.h"

#include <doctest/doctest.h>

#include <sstream>
#include <string>

using namespace lumarek;

namespace {

constexpr Nanos Ms = std::chrono::milliseconds(1);

// Runs a script of events against a schedule started at 0 and logs what it
// answers, in milliseconds: "w600" wakes it at 600 ms, "[" and "]" bracket a
// handler, "stop" and "start1000" stop and restart it. A delivery logs
// "D<beat>@<came>", a held tick "H", a wait "-", and an end of a handler
// that must deliver at once "again".
std::string Run(const std::string& script)
{
    BeatSchedule beat;
    beat.Start(Nanos{});
    std::istringstream events(script);
    std::string event;
    std::string log;
    while (events >> event) {
        std::string out;
        if (event[0] == 'w') {
            switch (beat.Arrive(std::stoll(event.substr(1)) * Ms)) {
            case BeatSchedule::Arrival::Wait: out = "-"; break;
            case BeatSchedule::Arrival::Held: out = "H"; break;
            case BeatSchedule::Arrival::Deliver:
                out = "D" + std::to_string(beat.TickDue() / Ms) + "@" + std::to_string(beat.TickCame() / Ms);
                break;
            }
        } else if (event == "[") {
            beat.BeginDelivery();
        } else if (event == "]") {
            if (beat.EndDelivery())
                out = "again";
        } else if (event == "stop") {
            beat.Stop();
        } else if (event.rfind("start", 0) == 0) {
            beat.Start(std::stoll(event.substr(5)) * Ms);
        }
        if (!out.empty())
            log += (log.empty() ? "" : " ") + out;
    }
    return log;
}

} // namespace

TEST_CASE("the beat: never early, a late tick once, missed beats dropped")
{
    const struct {
        std::string name;
        const char* script;
        const char* log;
    } rows[] = {
        {"on time", "w500 w1000 w1500", "D500@500 D1000@1000 D1500@1500"},
        {"early wake waits", "w499 w500", "- D500@500"},
        {"late tick keeps the beat", "w503 w1000", "D500@503 D1000@1000"},
        {"slept through two beats", "w500 w1700 w2000", "D500@500 D1500@1700 D2000@2000"},
        {"late by exactly beats", "w1500 w2000", "D1500@1500 D2000@2000"},
        {"stopped: nothing comes", "w500 stop w1000", "D500@500 -"},
        {"restart: a fresh interval", "w500 start700 w1000 w1200", "D500@500 - D1200@1200"},
        {"held during a handler, then once", "w500 [ w1000 w1500 ] w1600 w2000",
         "D500@500 H H again D1500@1600 D2000@2000"},
        {"held, but stopped meanwhile", "w500 [ w1000 stop ]", "D500@500 H"},
        {"a handler with no tick inside", "w500 [ ] w1000", "D500@500 D1000@1000"},
    };
    for (const auto& row : rows) {
        CAPTURE(row.name);
        CHECK(Run(row.script) == row.log);
    }
}
