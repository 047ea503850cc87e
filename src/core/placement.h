// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

namespace lumarek {

struct ScreenRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// Where a window's frame goes to stand at the centre of the screen's work
// area: a frame larger than the area starts at its top-left corner, so that
// its title bar and close button stay on the screen.
ScreenRect CentredIn(const ScreenRect& area, int frameWidth, int frameHeight);

} // namespace lumarek
