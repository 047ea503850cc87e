// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "core/about_text.h"
#include "core/placement.h"

#include <doctest/doctest.h>

#include <string>

using namespace lumarek;

// Checks the arithmetic that places a window and the fixed limits of the About text. CentredIn
// picks a position from an area and a size, while KeptIn moves an existing frame as little as it
// needs to; both let the top-left edge win when the window is too big. The About cases check a few
// lines of the text and how much of a paste PasteRoom lets in.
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
        // Half the spare space goes before the window: (1280 - 542) / 2 = 369, and with a task bar
        // 40 + (1240 - 542) / 2 = 389. For a width of 1084 in 1024 that would be -30, so the
        // area's own left edge is used, which is 1280 on the second monitor.
        const ScreenRect placed = CentredIn(row.area, row.width, row.height);
        CHECK(placed.left == row.left);
        CHECK(placed.top == row.top);
        CHECK(placed.width == row.width);
        CHECK(placed.height == row.height);
    }
}

TEST_CASE("a window kept on a work area that changed: moved back in, never off its top-left")
{
    const struct {
        const char* name;
        ScreenRect area, frame;
        int left, top;
    } rows[] = {
        {"still inside", {0, 0, 1024, 768}, {241, 289, 542, 190}, 241, 289},
        {"the screen shrank to 640 x 480", {0, 0, 640, 480}, {241, 289, 542, 190}, 98, 289},
        {"off the right and the bottom", {0, 0, 640, 480}, {600, 400, 542, 190}, 98, 290},
        {"off the left and the top", {0, 0, 640, 480}, {-300, -50, 542, 190}, 0, 0},
        {"a panel on the left", {40, 0, 600, 480}, {0, 10, 542, 190}, 40, 10},
        {"wider than the area", {0, 0, 1280, 1024}, {1, 300, 1608, 570}, 0, 300},
        {"taller than the area", {0, 0, 640, 480}, {50, 100, 542, 600}, 50, 0},
        {"second monitor", {1280, 0, 800, 600}, {2000, 500, 542, 190}, 1538, 410},
    };
    for (const auto& row : rows) {
        CAPTURE(row.name);
        // The right and bottom limits are the area's end less the frame's size: 640 - 542 = 98 and
        // 480 - 190 = 290. For a frame larger than the area that limit lies before the area's
        // start, so the start has to have the last word.
        const ScreenRect kept = KeptIn(row.area, row.frame);
        CHECK(kept.left == row.left);
        CHECK(kept.top == row.top);
        CHECK(kept.width == row.frame.width);
        CHECK(kept.height == row.frame.height);
    }
}

TEST_CASE("the About text: sixteen lines, the credit line ends the way it must")
{
    CHECK(AboutLines.size() == 16);
    // Parentheses are needed: braces would make a string of two characters instead of nineteen
    // dashes.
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
        // What stays is the length less the selection, and the paste gets the rest: 900 with 100
        // selected leaves room for limit - 800. A selection of 2000 counts as the whole text;
        // subtracting it unsigned from 900 would wrap around.
        CHECK(PasteRoom(row.length, row.selected, row.pasted) == row.taken);
    }
}
