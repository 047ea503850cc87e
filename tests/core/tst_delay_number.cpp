// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "core/delay_number.h"

#include <doctest/doctest.h>

#include <optional>
#include <string>
#include <string_view>

using namespace lumarek;

namespace {
// Checks through two tables how a field's text becomes a number: ParseInteger on the accepted
// forms and the 32-bit limits, then ParseDelay on the narrower range 0 to 255. Each row pairs a
// text with its expected result, and an empty optional stands for a refusal.
constexpr std::optional<std::int32_t> None;
}

TEST_CASE("a field's text as a 32-bit integer")
{
    struct Row {
        std::string name;
        std::string_view text;
        std::optional<std::int32_t> value;
    };
    // Decimal text is held to the signed range, so 2147483648 is refused, while hex after a dollar
    // may fill all 32 bits and is read as a bit pattern: $FFFFFFFF gives -1. Leading zeros count
    // toward neither limit. The smallest value is written as a subtraction because 2147483648 does
    // not fit a 32-bit int.
    const Row rows[] = {
        {"plain", "7", 7},
        {"leading space", " 7", 7},
        {"many leading spaces", "   20", 20},
        {"trailing space", "7 ", None},
        {"leading tab", "\t7", None},
        {"plus", "+7", 7},
        {"minus zero", "-0", 0},
        {"minus", "-1", -1},
        {"leading zeros", "007", 7},
        {"space after sign", "- 7", None},
        {"two signs", "+-7", None},
        {"sign alone", "-", None},
        {"empty", "", None},
        {"spaces only", "   ", None},
        {"letters", "abc", None},
        {"digits then letter", "12a", None},
        {"exponent", "1e3", None},
        {"decimal point", "1.0", None},
        {"largest", "2147483647", 2147483647},
        {"one past largest", "2147483648", None},
        {"smallest", "-2147483648", -2147483647 - 1},
        {"one past smallest", "-2147483649", None},
        {"zeros before largest", "0002147483647", 2147483647},
        {"far too large", "99999999999999999999", None},
        {"hex lower", "$1f", 31},
        {"hex upper", "$1F", 31},
        {"hex after spaces", "  $FF", 255},
        {"dollar alone", "$", None},
        {"hex with zeros", "$0000000001F", 31},
        {"hex eight F", "$FFFFFFFF", -1},
        {"hex top bit", "$80000000", -2147483647 - 1},
        {"hex nine digits", "$100000000", None},
        {"hex bad digit", "$1G", None},
        {"sign before dollar", "-$1", None},
        {"C hex prefix", "0x1F", None},
        {"arabic-indic three", "\xD9\xA3", None},
        {"fullwidth seven", "\xEF\xBC\x97", None},
        {"no-break space before", "\xC2\xA0\x37", None}, // U+00A0, then 7
    };
    for (const Row& row : rows) {
        CAPTURE(row.name);
        // Comparing optionals tests both outcomes at once: an empty result equals None but not 0,
        // so "-0" has to give a real zero.
        CHECK(ParseInteger(row.text) == row.value);
    }
}

TEST_CASE("a delay outside 0..255 is refused like text that is no number")
{
    struct Row {
        std::string_view text;
        // No accepted delay is negative, so -1 is free to mark a refusal.
        int delay; // -1: refused
    };
    const Row rows[] = {
        {"0", 0},  {"255", 255}, {"256", -1},  {"300", -1},       {"-1", -1},
        {"-0", 0}, {"$FF", 255}, {"$100", -1}, {"$FFFFFFFF", -1}, // $FFFFFFFF is -1
        {"x", -1},                                                // not a number
    };
    for (const Row& row : rows) {
        CAPTURE(row.text);
        const auto parsed = ParseDelay(row.text);
        // $FFFFFFFF parses as the integer -1, so it is the range that refuses it, not the syntax.
        // A mismatch here ends the test case.
        REQUIRE(parsed.has_value() == (row.delay >= 0));
        if (parsed)
            CHECK(int(*parsed) == row.delay);
    }
}
