// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "core/sound_delay.h"

#include <doctest/doctest.h>

#include <string>
#include <vector>

using namespace lumarek;
using namespace std::chrono_literals;

// Runs ReadSoundDelay over whole argument lists, program name first, and compares both the delay
// and the error text it returns. The option is taken with its value as the next argument or after
// an equals sign, and other options around it are passed over. A refused value yields a message
// and a zero delay.
TEST_CASE("--sound-delay read from the command line")
{
    // The shared middle of the refusal message: a row puts the option's name before it and the
    // refused text in quotes after it, exactly as given, so " 250" keeps its space.
    const std::string refused = " takes a whole number of milliseconds from 0 to 1000, not ";
    struct Row {
        std::string name;
        std::vector<std::string> arguments;
        Nanos delay;
        std::string error; // empty: taken
    };
    // Of two good values the later wins, so 10 then 20 gives 20ms, but a bad value is not mended
    // by a good one after it: "x" then 5 still reports "x" and leaves the delay at 0. An empty
    // value is refused like other bad text, while an option with nothing after it gets a message
    // of its own.
    const Row rows[] = {
        {"not given", {"lumarek"}, 0ms, ""},
        {"others only", {"lumarek", "-platform", "offscreen"}, 0ms, ""},
        {"a value", {"lumarek", "--sound-delay", "250"}, 250ms, ""},
        {"with an equals sign", {"lumarek", "--sound-delay=180"}, 180ms, ""},
        {"zero", {"lumarek", "--sound-delay", "0"}, 0ms, ""},
        {"the limit", {"lumarek", "--sound-delay", "1000"}, 1000ms, ""},
        {"leading zeros", {"lumarek", "--sound-delay", "0075"}, 75ms, ""},
        {"among Qt's", {"lumarek", "-style", "fusion", "--sound-delay", "40", "-reverse"}, 40ms, ""},
        {"the last counts", {"lumarek", "--sound-delay", "10", "--sound-delay=20"}, 20ms, ""},
        {"letters", {"lumarek", "--sound-delay", "abc"}, 0ms, "--sound-delay" + refused + "\"abc\"."},
        {"negative", {"lumarek", "--sound-delay", "-5"}, 0ms, "--sound-delay" + refused + "\"-5\"."},
        {"a plus sign", {"lumarek", "--sound-delay", "+5"}, 0ms, "--sound-delay" + refused + "\"+5\"."},
        {"beyond the limit", {"lumarek", "--sound-delay", "1001"}, 0ms, "--sound-delay" + refused + "\"1001\"."},
        {"far beyond", {"lumarek", "--sound-delay=99999999999"}, 0ms, "--sound-delay" + refused + "\"99999999999\"."},
        {"empty", {"lumarek", "--sound-delay", ""}, 0ms, "--sound-delay" + refused + "\"\"."},
        {"empty after equals", {"lumarek", "--sound-delay="}, 0ms, "--sound-delay" + refused + "\"\"."},
        {"trailing text", {"lumarek", "--sound-delay", "250ms"}, 0ms, "--sound-delay" + refused + "\"250ms\"."},
        {"a space before", {"lumarek", "--sound-delay", " 250"}, 0ms, "--sound-delay" + refused + "\" 250\"."},
        {"a fraction", {"lumarek", "--sound-delay", "2.5"}, 0ms, "--sound-delay" + refused + "\"2.5\"."},
        {"no value",
         {"lumarek", "--sound-delay"},
         0ms,
         "--sound-delay needs a number of milliseconds after it, from 0 to 1000."},
        {"a bad one before a good one",
         {"lumarek", "--sound-delay", "x", "--sound-delay", "5"},
         0ms,
         "--sound-delay" + refused + "\"x\"."},
    };
    for (const Row& row : rows) {
        CAPTURE(row.name);
        const SoundDelayArgument read = ReadSoundDelay(row.arguments);
        CHECK(read.error == row.error);
        // Checked for refused rows too, so an error may not come with a delay left over from the
        // arguments.
        CHECK(read.delay == row.delay);
    }
}
