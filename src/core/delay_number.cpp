// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "delay_number.h"

#include <charconv>
#include <system_error>

namespace lumarek {

namespace {

// Digits only, all of them, in the given base; no sign, no prefix.
std::optional<std::uint64_t> Digits(std::string_view text, int base)
{
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, base);
    // from_chars stops quietly at the first character that is no digit, so stop must have reached
    // the end: "12 " and "1x" are refused. A number too big for 64 bits comes back as an error.
    if (text.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

std::optional<std::int32_t> ParseHex(std::string_view digits)
{
    const auto value = Digits(digits, 16);
    // The value is tested rather than the length, so leading zeros do no harm.
    if (!value || *value > 0xFFFFFFFFu) // a ninth significant digit
        return std::nullopt;
    // The 32 bits are taken as they are, so $FFFFFFFF becomes -1.
    return std::int32_t(std::uint32_t(*value));
}

std::optional<std::int32_t> ParseDecimal(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    const auto value = Digits(text, 10);
    // The negative side reaches one further, to -2147483648; the negation below is done in 64 bits
    // so that this value fits.
    if (!value || *value > (negative ? 2147483648u : 2147483647u))
        return std::nullopt;
    return std::int32_t(negative ? -std::int64_t(*value) : std::int64_t(*value));
}

} // namespace

std::optional<std::int32_t> ParseInteger(std::string_view text)
{
    // Leading spaces are skipped, but trailing ones make the number invalid.
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return std::nullopt;
    text.remove_prefix(first);
    if (text.front() == '$')
        return ParseHex(text.substr(1));
    return ParseDecimal(text);
}

std::optional<TickNumber> ParseDelay(std::string_view text)
{
    const auto value = ParseInteger(text);
    // Hexadecimal works here too: $FF gives 255, while $FFFFFFFF arrives as -1 and is refused.
    if (!value || *value < 0 || *value > 255)
        return std::nullopt;
    return TickNumber(*value);
}

} // namespace lumarek
