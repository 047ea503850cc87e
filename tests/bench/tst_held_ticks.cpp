// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "held_ticks.h"

#include <doctest/doctest.h>

#include <optional>
#include <string>
#include <vector>

using bench::DriftAtEnd;

namespace {

// A countdown of `ticks` ticks, each `error` ms off its place, and those a
// hold made late (held) 200 ms more.
std::vector<double> TickErrors(std::size_t ticks, double error, bool held)
{
    std::vector<double> errors;
    for (std::size_t tick = 1; tick <= ticks; ++tick)
        errors.push_back(error + (held && tick % 5 == 3 ? 200 : 0));
    return errors;
}

} // namespace

TEST_CASE("the drift at a countdown's end is read at its last tick that no hold of the window made late")
{
    struct Row {
        std::string name;
        std::vector<double> errors;
        bool held;
        std::optional<double> drift;
    };
    const Row rows[] = {
        {"idle", TickErrors(38, 0.1, false), false, 0.1},
        {"idle, its last tick late", {0.1, 0.1, 3.0}, false, 3.0},
        // 38 ticks: the last came after a hold, 200 ms late as it was meant to.
        {"held, the last tick after a hold", TickErrors(38, 0.1, true), true, 0.1},
        {"held, the last tick after one that came after a hold", TickErrors(39, 0.2, true), true, 0.2},
        // A tick late for another reason is drift all the same.
        {"held, the last tick late by itself", {0.1, 0.1, 200.1, 0.1, 5.0}, true, 5.0},
        {"held, one tick, no hold yet", {0.3}, true, 0.3},
        {"no tick came", {}, false, std::nullopt},
        {"held, only a held tick", {}, true, std::nullopt},
    };
    for (const Row& row : rows) {
        CAPTURE(row.name);
        CHECK(DriftAtEnd(row.errors, row.held) == row.drift);
    }
}

TEST_CASE("the ticks a hold makes late are the third of every five")
{
    std::vector<std::size_t> held;
    for (std::size_t tick = 1; tick <= 16; ++tick)
        if (bench::HeldBefore(tick))
            held.push_back(tick);
    CHECK(held == std::vector<std::size_t>{3, 8, 13});
}
