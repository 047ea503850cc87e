// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "core/about_text.h"
#include "core/placement.h"

#include <doctest/doctest.h>

#include <string>

using namespace lumarek;

TEST_CASE("a window centred in the work area, never off its top-left")
{
    const struct {
        const char* name;
        ScreenRect area;
        int width, height;
        int left, top;
    } rows[] = {
        {"fits", {0, 0, 1280, 1024}, 542, 194, 369, 415},
        {"area with a task bar on the left", {40, 0, 1240, 1024}, 542, 194, 389, 415},
        {"wider than the screen", {0, 0, 1024, 768}, 1084, 388, 0, 190},
        {"exactly as wide", {0, 0, 542, 768}, 542, 194, 0, 287},
        {"taller and wider, second monitor", {1280, 100, 800, 300}, 1084, 388, 1280, 100},
    };
    for (const auto& row : rows) {
        CAPTURE(row.name);
        const ScreenRect placed = CentredIn(row.area, row.width, row.height);
        CHECK(placed.left == row.left);
        CHECK(placed.top == row.top);
        CHECK(placed.width == row.width);
        CHECK(placed.height == row.height);
    }
}

TEST_CASE("the About text: sixteen lines, the credit line ends the way it must")
{
    CHECK(AboutLines.size() == 16);
    CHECK(AboutLines[1] == std::string(19, '-'));
    CHECK(AboutLines[6] == AboutLines[1]);
    CHECK(AboutLines[3].ends_with("(verze 1)"));
    CHECK(AboutLines[4].empty());
    CHECK(AboutLines[14].ends_with("\"START.WAV\","));
}

TEST_CASE("a paste into the About text takes what fits under the limit")
{
    const std::size_t limit = AboutTextLimit;
    const struct {
        const char* name;
        std::size_t length, selected, pasted, taken;
    } rows[] = {
        {"a short paste", 900, 0, 5, 5},
        {"a megabyte", 900, 0, 1 << 20, limit - 900},
        {"exactly what fits", 900, 0, limit - 900, limit - 900},
        {"one more than fits", 900, 0, limit - 899, limit - 900},
        {"over the whole text", 900, 900, 1 << 20, limit},
        {"over part of it", 900, 100, 1 << 20, limit - 800},
        {"into a full text", limit, 0, 10, 0},
        {"replacing part of a full text", limit, 10, 30, 10},
        {"a selection said longer than the text", 900, 2000, 1 << 20, limit},
        {"nothing pasted", 900, 0, 0, 0},
    };
    for (const auto& row : rows) {
        CAPTURE(row.name);
        CHECK(PasteRoom(row.length, row.selected, row.pasted) == row.taken);
    }
}
