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

// A complete BMP as the same picture in the plainest file a decoder reads the
// same everywhere: a 40-byte header, exactly the palette entries it uses (or
// the three masks), then padded rows. Run-length pictures come as 8-bit rows
// in which every pixel the stream does not set is palette index 0 (decoders
// leave those uninitialised); an OS/2 1.x picture keeps its unsigned sizes;
// an alpha mask is dropped, as the system draws such pictures opaque. Both
// windows decode this, made from the bytes that were checked. Empty when the
// file is not complete.
std::vector<unsigned char> PlainBitmap(const unsigned char* data, std::size_t size);

} // namespace lumarek
