// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

// The rules of the form's description: how a label fits its text, and on
// which screen each window goes.

#include "core/form_design.h"

#include <doctest/doctest.h>

#include <vector>

using namespace lumarek;

TEST_CASE("a label grows to its text and never shrinks below its size; the counter takes its text's width")
{
    const struct {
        const char* name;
        ControlKind kind;
        DesignSize design, text, fitted;
    } rows[] = {
        {"a label whose text fits", ControlKind::Label, {54, 13}, {50, 11}, {54, 13}},
        {"a label in a wider font", ControlKind::Label, {54, 13}, {63, 13}, {63, 13}},
        {"a label in a taller font", ControlKind::Label, {54, 13}, {40, 16}, {54, 16}},
        {"the counter at 0, narrower than its size", ControlKind::Counter, {6, 13}, {5, 11}, {5, 13}},
        {"the counter at 123", ControlKind::Counter, {6, 13}, {19, 13}, {19, 13}},
        {"the counter in a taller font", ControlKind::Counter, {6, 13}, {7, 15}, {7, 15}},
        {"the counter with no text keeps a pixel", ControlKind::Counter, {6, 13}, {0, 13}, {1, 13}},
    };
    for (const auto& row : rows) {
        CAPTURE(row.name);
        CHECK(FittedLabelSize(row.kind, row.design, row.text) == row.fitted);
    }
}

TEST_CASE("the screen a frame stands on: the one it overlaps most, else the primary")
{
    // The primary first, as both windows list them; a second monitor on its
    // left, at negative coordinates, and a third below it.
    const std::vector<Screen> screens = {
        {{0, 0, 1280, 1024}, {0, 0, 1280, 984}},
        {{-1920, 0, 1920, 1080}, {-1920, 30, 1920, 1050}},
        {{0, 1024, 1280, 1024}, {0, 1024, 1280, 1024}},
    };
    const struct {
        const char* name;
        ScreenRect frame;
        int screen;
    } rows[] = {
        {"on the primary", {100, 100, 542, 190}, 0},
        {"on the left one", {-1000, 100, 542, 190}, 1},
        {"across the border, mostly on the left", {-400, 100, 542, 190}, 1},
        {"across the border, mostly on the primary", {-100, 100, 542, 190}, 0},
        {"mostly on the one below", {100, 1000, 542, 190}, 2},
        {"on none", {5000, 5000, 542, 190}, 0},
        {"just off the primary's right edge", {1280, 0, 542, 190}, 0},
    };
    for (const auto& row : rows) {
        CAPTURE(row.name);
        CHECK(&ScreenOf(screens, row.frame) == &screens[std::size_t(row.screen)]);
    }
}

TEST_CASE("where each window goes first: the main one centred on the primary, the About window at its place")
{
    const std::vector<Screen> screens = {
        {{0, 0, 1280, 1024}, {0, 40, 1280, 984}},       // the primary, a panel on top
        {{-1024, 0, 1024, 768}, {-1024, 0, 1024, 728}}, // a smaller one on its left
    };
    const struct {
        const char* name;
        FirstPlace rule;
        ScreenRect frame; // at its design place
        int left, top;
    } rows[] = {
        // The frame's design place does not matter when it is centred.
        {"centred", FirstPlace::Centred, {0, 0, 542, 190}, 369, 437},
        {"centred, its place on the other screen", FirstPlace::Centred, {-900, 10, 542, 190}, 369, 437},
        {"at its place", FirstPlace::DesignPlace, {220, 174, 457, 247}, 220, 174},
        {"at its place, under the panel", FirstPlace::DesignPlace, {220, 10, 457, 247}, 220, 40},
        {"at its place on the other screen, kept in its work area",
         FirstPlace::DesignPlace,
         {-300, 600, 457, 247},
         -457,
         481},
        {"at a place on no screen: on the primary's work area",
         FirstPlace::DesignPlace,
         {3000, 3000, 457, 247},
         823,
         777},
    };
    for (const auto& row : rows) {
        CAPTURE(row.name);
        const ScreenRect placed = FirstFramePlace(row.rule, screens, row.frame);
        CHECK(placed.left == row.left);
        CHECK(placed.top == row.top);
        CHECK(placed.width == row.frame.width);
        CHECK(placed.height == row.frame.height);
    }
}

TEST_CASE("a window is kept on the work area of the screen it stands on, not pulled to the primary")
{
    const std::vector<Screen> screens = {
        {{0, 0, 1280, 1024}, {0, 0, 1280, 984}},
        {{1280, 0, 800, 600}, {1280, 0, 800, 560}}, // its task bar grew
    };
    // Half off the second screen's work area at the bottom.
    CHECK(KeptOnScreens(screens, {1500, 500, 542, 190}) == ScreenRect{1500, 370, 542, 190});
    // Inside the primary: left where it is.
    CHECK(KeptOnScreens(screens, {300, 200, 542, 190}) == ScreenRect{300, 200, 542, 190});
}
