// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include <windows.h>

// Positions and sizes are given in pixels at 96 dots per inch; on a monitor
// with other settings they scale by its DPI over 96.
constexpr int DesignDpi = 96;

inline int Scaled(int pixels, int dpi) { return MulDiv(pixels, dpi, DesignDpi); }

// The DPI of the monitor a window is on (of the system, before Windows 10).
int WindowDpi(HWND window);

// Sizes a window so that its client area is `width` × `height` at 96 DPI,
// scaled to `dpi`.
void SizeClientArea(HWND window, int width, int height, int dpi);

// The font of both windows (FormFontFamily, FormFontPoints), with the
// Central European glyphs of the Czech texts.
HFONT CreateFormFont(int dpi);
