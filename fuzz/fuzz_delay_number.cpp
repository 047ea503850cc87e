// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

// The delay fields' number syntax against a small model of it written
// another way: a regular expression and arbitrary-precision arithmetic on
// the digits. Any disagreement aborts.
#include "core/delay_number.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <regex>
#include <string>

namespace {

// Checks ParseInteger and ParseDelay on any text against Model, which works out the expected value
// by itself. Model takes leading spaces, then a decimal with an optional sign or a $ with hex
// digits, within 32 bits; anything else has no value. The entry point aborts on a difference, so a
// change of syntax has to be made on both sides.
std::optional<std::int64_t> Model(const std::string& text)
{
    static const std::regex decimal(R"( *([+-]?)([0-9]+))");
    static const std::regex hex(R"( *\$([0-9a-fA-F]+))");
    std::smatch m;
    if (std::regex_match(text, m, decimal)) {
        std::string digits = m[2].str();
        digits.erase(0, digits.find_first_not_of('0'));
        // Ten digits are the most that fit; refusing more here also keeps stoll from overflowing.
        if (digits.size() > 10)
            return std::nullopt;
        const std::int64_t value = digits.empty() ? 0 : std::stoll(digits);
        const bool negative = m[1].str() == "-";
        // -2147483648 is taken, 2147483648 is not.
        if (value > (negative ? 2147483648LL : 2147483647LL))
            return std::nullopt;
        return negative ? -value : value;
    }
    if (std::regex_match(text, m, hex)) {
        std::string digits = m[1].str();
        digits.erase(0, digits.find_first_not_of('0'));
        if (digits.size() > 8)
            return std::nullopt;
        const std::uint32_t bits = digits.empty() ? 0 : std::uint32_t(std::stoull(digits, nullptr, 16));
        // The bits are read as signed: $FFFFFFFF gives -1.
        return std::int64_t(std::int32_t(bits));
    }
    return std::nullopt;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto parsed = lumarek::ParseInteger(text);
    const auto expected = Model(text);
    if (parsed.has_value() != expected.has_value() || (parsed && *parsed != *expected))
        std::abort();
    const auto delay = lumarek::ParseDelay(text);
    // So $FF must give a delay, while $FFFFFFFF, being -1, must not.
    if (delay.has_value() != (expected && *expected >= 0 && *expected <= 255))
        std::abort();
    return 0;
}
