// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "picture_file.h"

#include "files/bitmap_check.h"
#include "files/little_endian.h"
#include "files/safe_read.h"

#include <algorithm>
#include <stdexcept>

namespace {
constexpr std::size_t MaxFileBytes = 160 * 1024 * 1024; // beyond what a valid lamp picture can need
}

HBITMAP LoadBitmapFile(const std::string& fileName)
{
    const lumarek::FileBytes file = lumarek::ReadRegularFile(fileName, MaxFileBytes);
    if (file.status == lumarek::ReadStatus::CannotOpen)
        throw std::runtime_error(lumarek::CannotOpenText(fileName));
    const std::runtime_error invalid("Bitmap image is not valid");
    if (file.status == lumarek::ReadStatus::TooLarge)
        throw invalid;
    return BitmapFromData(file.bytes);
}

HBITMAP BitmapFromData(const std::vector<unsigned char>& bytes)
{
    const std::runtime_error invalid("Bitmap image is not valid");
    // The picture is made from the bytes that were checked, in the plain form
    // both windows decode, and never read again by name: the system's reader
    // would look for the name by a search of its own.
    const std::vector<unsigned char> plain = lumarek::PlainBitmap(bytes.data(), bytes.size());
    if (plain.empty())
        throw invalid;
    const std::size_t pixelOffset = lumarek::U32(plain.data() + 10);
    // The header and table, aligned as the system wants them.
    std::vector<DWORD> info((pixelOffset - sizeof(BITMAPFILEHEADER) + sizeof(DWORD) - 1) / sizeof(DWORD));
    std::copy(plain.begin() + sizeof(BITMAPFILEHEADER), plain.begin() + std::ptrdiff_t(pixelOffset),
              reinterpret_cast<unsigned char*>(info.data()));
    void* pixels = nullptr;
    const HBITMAP picture =
        CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS, &pixels, nullptr, 0);
    if (!picture || !pixels) {
        if (picture)
            DeleteObject(picture);
        throw invalid;
    }
    std::copy(plain.begin() + std::ptrdiff_t(pixelOffset), plain.end(), static_cast<unsigned char*>(pixels));
    GdiFlush();
    return picture;
}
