// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "error_text.h"

namespace lumarek {

std::string ErrorBoxText(std::string_view text)
{
    std::string shown(text);
    // Bytes compare as unsigned: any character beyond ASCII sorts after ".".
    if (!shown.empty() && static_cast<unsigned char>(shown.back()) > '.')
        shown += '.';
    return shown;
}

} // namespace lumarek
