// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include <windows.h>

#include <string>
#include <string_view>

// The program's texts are UTF-8; the window system's are UTF-16.
std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);

// A window's caption, or a control's text.
std::wstring WindowText(HWND window);
