// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "picture_file.h"

#include "text.h"

#include "files/bitmap_check.h"
#include "files/safe_read.h"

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
    if (file.status == lumarek::ReadStatus::TooLarge || !lumarek::BitmapIsComplete(file.bytes.data(), file.bytes.size()))
        throw invalid;
    // The system's reader takes a file name, so it reads the file a second
    // time; what it finds there has just been checked.
    const HANDLE picture = LoadImageW(nullptr, Wide(fileName).c_str(), IMAGE_BITMAP, 0, 0,
                                      LR_LOADFROMFILE | LR_CREATEDIBSECTION);
    if (!picture)
        throw invalid;
    return static_cast<HBITMAP>(picture);
}
