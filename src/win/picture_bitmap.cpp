// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "picture_bitmap.h"

#include "files/little_endian.h"
#include "files/plain_picture.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {

// The picture is made from the bytes that were checked, in the plain form
// both windows decode, and never read again by name: the system's reader
// would look for the name by a search of its own.
HBITMAP BitmapFromPlain(const std::vector<unsigned char>& plain)
{
    const std::size_t pixelOffset = lumarek::U32(plain.data() + 10);
    // The header and table, aligned as the system wants them.
    std::vector<DWORD> info((pixelOffset - sizeof(BITMAPFILEHEADER) + sizeof(DWORD) - 1) / sizeof(DWORD));
    std::copy(plain.begin() + sizeof(BITMAPFILEHEADER), plain.begin() + std::ptrdiff_t(pixelOffset),
              reinterpret_cast<unsigned char*>(info.data()));
    void* pixels = nullptr;
    const HBITMAP picture = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS,
                                             &pixels, nullptr, 0);
    if (!picture || !pixels) {
        if (picture)
            DeleteObject(picture);
        throw std::runtime_error(lumarek::InvalidPictureText);
    }
    std::copy(plain.begin() + std::ptrdiff_t(pixelOffset), plain.end(), static_cast<unsigned char*>(pixels));
    GdiFlush();
    return picture;
}

} // namespace

HBITMAP LoadBitmapFile(const std::string& fileName) { return BitmapFromPlain(lumarek::PlainPictureFile(fileName)); }
