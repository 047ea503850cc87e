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

// Where a window's frame goes to stay on the screen's work area, as near as
// it can to where it is: moved back inside it where it fits, and along a
// side where it is larger than the area, at the area's top-left corner, so
// that its title bar and close button stay on the screen. Windows of a fixed
// size are kept so at start-up and whenever the screen shrinks or its work
// area changes.
ScreenRect KeptIn(const ScreenRect& area, const ScreenRect& frame);

// Where a window's frame goes to stand at the centre of the work area, kept
// in it as above.
ScreenRect CentredIn(const ScreenRect& area, int frameWidth, int frameHeight);

} // namespace lumarek
