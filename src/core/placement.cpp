// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "placement.h"

#include <algorithm>

namespace lumarek {

namespace {
// Moves window frames onto a screen without resizing them: the screen is chosen by overlap with
// its full bounds, then each axis is clamped separately into its work area.
int KeptStart(int wanted, int length, int areaStart, int areaLength)
{
    // std::clamp needs low <= high, so an oversized frame takes the area's start; a 451 wide frame
    // wanted at 1800 in 0..1920 lands at 1469.
    return length >= areaLength ? areaStart : std::clamp(wanted, areaStart, areaStart + areaLength - length);
}

long long Overlap(const ScreenRect& a, const ScreenRect& b)
{
    const long long width = std::min(a.left + a.width, b.left + b.width) - std::max(a.left, b.left);
    const long long height = std::min(a.top + a.height, b.top + b.height) - std::max(a.top, b.top);
    // Without both tests, two negative extents would multiply into a positive area.
    return width > 0 && height > 0 ? width * height : 0;
}
} // namespace

ScreenRect KeptIn(const ScreenRect& area, const ScreenRect& frame)
{
    return {KeptStart(frame.left, frame.width, area.left, area.width),
            KeptStart(frame.top, frame.height, area.top, area.height), frame.width, frame.height};
}

ScreenRect CentredIn(const ScreenRect& area, int frameWidth, int frameHeight)
{
    return KeptIn(area,
                  {area.left + (area.width - frameWidth) / 2, area.top + (area.height - frameHeight) / 2, frameWidth,
                   frameHeight});
}

const Screen& ScreenOf(std::span<const Screen> screens, const ScreenRect& frame)
{
    // The list must not be empty: its first screen is the answer when the frame touches none, and
    // a tie keeps the earlier screen.
    const Screen* best = &screens.front();
    long long most = 0;
    for (const Screen& screen : screens) {
        if (const long long overlap = Overlap(screen.bounds, frame); overlap > most) {
            most = overlap;
            best = &screen;
        }
    }
    return *best;
}

ScreenRect KeptOnScreens(std::span<const Screen> screens, const ScreenRect& frame)
{
    return KeptIn(ScreenOf(screens, frame).workArea, frame);
}

} // namespace lumarek
