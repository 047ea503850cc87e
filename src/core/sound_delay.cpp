// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "sound_delay.h"

#include <string_view>

namespace lumarek {

namespace {

std::string Refused(std::string_view given)
{
    return std::string(SoundDelayOption) + " takes a whole number of milliseconds from 0 to "
        + std::to_string(SoundDelayMostMs) + ", not \"" + std::string(given) + "\".";
}

// Only plain digits: a sign, a space or a unit is a value misread.
SoundDelayArgument Milliseconds(std::string_view text)
{
    // Four characters are enough for the greatest value, 1000, and keep the sum below far from
    // overflowing. Leading zeros count too: "0050" gives 50, "00050" is refused.
    if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string_view::npos)
        return {Nanos(0), Refused(text)};
    int ms = 0;
    for (char digit : text)
        ms = ms * 10 + (digit - '0');
    // Four digits can still be too many milliseconds: "1000" passes, "1001" is refused.
    if (ms > SoundDelayMostMs)
        return {Nanos(0), Refused(text)};
    return {std::chrono::milliseconds(ms), {}};
}

} // namespace

SoundDelayArgument ReadSoundDelay(const std::vector<std::string>& arguments)
{
    const std::string_view option = SoundDelayOption;
    SoundDelayArgument read;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (argument == option) {
            if (i + 1 == arguments.size())
                return {Nanos(0),
                        std::string(SoundDelayOption) + " needs a number of milliseconds after it, from 0 to "
                            + std::to_string(SoundDelayMostMs) + "."};
            // Steps over the value as well, so the loop never takes it for an option: in
            // "--sound-delay --sound-delay" the second is refused as a number.
            read = Milliseconds(arguments[++i]);
        } else if (argument.substr(0, option.size() + 1) == std::string(option) + "=") {
            // The "=" was compared too, so "--sound-delayed=5" is passed over, while
            // "--sound-delay=" leaves an empty text, which is refused.
            read = Milliseconds(argument.substr(option.size() + 1));
        } else {
            continue;
        }
        // The first bad value ends the reading, even where a good one follows.
        if (!read.error.empty())
            return read;
    }
    return read;
}

} // namespace lumarek
