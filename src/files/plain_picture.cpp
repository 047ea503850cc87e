// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "plain_picture.h"

#include "bitmap_check.h"
#include "safe_read.h"

#include <stdexcept>

namespace lumarek {

namespace {
// Turns a picture file, or bytes already read, into a plain bitmap through one shared check.
constexpr std::size_t MaxFileBytes = 160 * 1024 * 1024; // beyond what a valid lamp picture can need
}

std::vector<unsigned char> PlainPictureFile(const std::string& fileName)
{
    const FileBytes file = ReadRegularFile(fileName, MaxFileBytes);
    // A folder or a FIFO ends here too, since only regular files are read.
    if (file.status == ReadStatus::CannotOpen)
        throw std::runtime_error(CannotOpenText(fileName));
    // One byte over 167,772,160 is enough, and PlainBitmap never sees the file.
    if (file.status == ReadStatus::TooLarge)
        throw std::runtime_error(InvalidPictureText);
    return PlainPictureData(file.bytes.data(), file.bytes.size());
}

std::vector<unsigned char> PlainPictureData(const unsigned char* data, std::size_t size)
{
    std::vector<unsigned char> plain = PlainBitmap(data, size);
    // Empty means refused, so callers never receive an empty vector.
    if (plain.empty())
        throw std::runtime_error(InvalidPictureText);
    return plain;
}

} // namespace lumarek
