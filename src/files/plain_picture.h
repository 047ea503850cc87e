// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace lumarek {

// A lamp picture as both windows decode it: a regular file read once, checked,
// and given in the plain form of PlainBitmap. Throws std::runtime_error with
// "Cannot open file <name>" or "Bitmap image is not valid".
std::vector<unsigned char> PlainPictureFile(const std::string& fileName);
// The same for a file's bytes already read.
std::vector<unsigned char> PlainPictureData(const unsigned char* data, std::size_t size);

// What a picture that passed the check but that a window cannot make says.
inline constexpr const char* InvalidPictureText = "Bitmap image is not valid";

} // namespace lumarek
