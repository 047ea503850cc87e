// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include <string>
#include <string_view>

namespace lumarek {

// The program's title: the caption of every box and the task bar's name.
inline constexpr std::string_view ApplicationTitle = "Lumarek";

// The text of the application's error box: the error's own text, with a full
// stop added when its last character sorts after ".".
std::string ErrorBoxText(std::string_view text);

} // namespace lumarek
