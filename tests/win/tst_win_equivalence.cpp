// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

// The script both windows play, against the one transcript both must give.

#include "win_driver.h"

#include "support/equivalence.h"

#include <doctest/doctest.h>

#include <cstdlib>

using namespace lumarek::testing;

TEST_CASE("the script gives the transcript the Linux window gives")
{
    const char* path = std::getenv("LUMAREK_TRANSCRIPT");
    REQUIRE_MESSAGE(path, "LUMAREK_TRANSCRIPT names equivalence.txt");
    const std::vector<std::string> expected = TranscriptLines(ReadText(path));
    REQUIRE(expected.size() > 20);
    rig::WinDriver driver;
    const std::vector<std::string> played = PlayScript(driver, expected);
    const std::string difference = FirstDifference(expected, played);
    if (!difference.empty())
        MESSAGE("The transcript played:\n", Joined(played));
    CHECK_MESSAGE(difference.empty(), difference);
}
