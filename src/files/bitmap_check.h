// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include <cstddef>
#include <vector>

namespace lumarek {

// True when a BMP file's headers are sound and the file holds all the pixel
// rows they promise. Decoders accept a cut-off file and leave the missing rows
// uninitialised, so this runs before decoding.
bool BitmapIsComplete(const unsigned char* data, std::size_t size);

// A complete run-length (RLE8 or RLE4) BMP as the same picture in plain
// 8-bit rows, in which every pixel the stream does not set is palette index
// 0; decoders leave those uninitialised. Empty for any other file.
std::vector<unsigned char> ExpandRunLength(const unsigned char* data, std::size_t size);

} // namespace lumarek
