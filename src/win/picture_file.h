// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include <windows.h>

#include <string>

// Loads a BMP whole through the system's reader, behind the same check the
// Linux build makes: only a regular file is read, and only a picture that
// holds every row its headers promise is decoded. Throws std::runtime_error
// with "Cannot open file <name>" or "Bitmap image is not valid". The caller
// owns the bitmap (DeleteObject).
HBITMAP LoadBitmapFile(const std::string& fileName);
