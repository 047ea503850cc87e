// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "placement.h"

namespace lumarek {

namespace {
int CentredStart(int areaStart, int areaLength, int length)
{
    return length >= areaLength ? areaStart : areaStart + (areaLength - length) / 2;
}
} // namespace

ScreenRect CentredIn(const ScreenRect& area, int frameWidth, int frameHeight)
{
    return {CentredStart(area.left, area.width, frameWidth), CentredStart(area.top, area.height, frameHeight),
            frameWidth, frameHeight};
}

} // namespace lumarek
