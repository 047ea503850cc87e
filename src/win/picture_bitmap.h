// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include <windows.h>

#include <string>

// Loads a BMP whole, behind the same check the Linux build makes: only a
// regular file is read, once, and only a picture that holds every row and
// table its headers promise is made, as a DIB section from those bytes.
// Throws std::runtime_error with "Cannot open file <name>" or "Bitmap image
// is not valid". The caller owns the bitmap (DeleteObject).
HBITMAP LoadBitmapFile(const std::string& fileName);
