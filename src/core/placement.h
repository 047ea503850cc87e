// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include <span>

namespace lumarek {

struct ScreenRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const ScreenRect&) const = default;
};

// One screen (monitor) of the desktop: all of it, and its work area (what
// the task bar and panels leave).
struct Screen {
    ScreenRect bounds;
    ScreenRect workArea;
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

// The screen a frame stands on: the one it overlaps most, else the primary
// screen, which comes first in `screens`. Both windows list their screens so.
// `screens` must not be empty.
const Screen& ScreenOf(std::span<const Screen> screens, const ScreenRect& frame);

// A window's frame kept on the work area of the screen it stands on, once
// the screens or their work areas changed.
ScreenRect KeptOnScreens(std::span<const Screen> screens, const ScreenRect& frame);

} // namespace lumarek
