// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "tick.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace lumarek {

// The whole text as a 32-bit integer: leading spaces, an optional sign and
// decimal digits, or "$" and at most eight significant hex digits. Anything
// else, including trailing characters, gives nothing.
std::optional<std::int32_t> ParseInteger(std::string_view text);

// A delay field's text as a tick count: a number that is not 0..255 is
// refused like text that is no number, rather than wrapped into 8 bits.
std::optional<TickNumber> ParseDelay(std::string_view text);

} // namespace lumarek
