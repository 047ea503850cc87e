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
