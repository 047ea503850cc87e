// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

// Any bytes as a lamp picture, through the check and the plain form both
// windows decode: it either gives a complete picture in that form, which
// reads back as itself, or says the bitmap is not valid.
#include "files/bitmap_check.h"
#include "files/plain_picture.h"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<unsigned char> plain;
    try {
        plain = lumarek::PlainPictureData(data, size);
    } catch (const std::runtime_error& error) {
        if (std::string(error.what()) != lumarek::InvalidPictureText)
            std::abort();
        return 0;
    }
    if (!lumarek::BitmapIsComplete(plain.data(), plain.size()))
        std::abort();
    if (lumarek::PlainBitmap(plain.data(), plain.size()) != plain)
        std::abort();
    return 0;
}
