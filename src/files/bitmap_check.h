// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include <cstddef>

namespace lumarek {

// True when a BMP file's headers are sound and the file holds all the pixel
// rows they promise. Decoders accept a cut-off file and leave the missing rows
// uninitialised, so this runs before decoding.
bool BitmapIsComplete(const unsigned char* data, std::size_t size);

} // namespace lumarek
