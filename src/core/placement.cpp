// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "placement.h"

#include <algorithm>

namespace lumarek {

namespace {
int KeptStart(int wanted, int length, int areaStart, int areaLength)
{
    return length >= areaLength ? areaStart : std::clamp(wanted, areaStart, areaStart + areaLength - length);
}
} // namespace

ScreenRect KeptIn(const ScreenRect& area, const ScreenRect& frame)
{
    return {KeptStart(frame.left, frame.width, area.left, area.width),
            KeptStart(frame.top, frame.height, area.top, area.height), frame.width, frame.height};
}

ScreenRect CentredIn(const ScreenRect& area, int frameWidth, int frameHeight)
{
    return KeptIn(area, {area.left + (area.width - frameWidth) / 2, area.top + (area.height - frameHeight) / 2,
                         frameWidth, frameHeight});
}

} // namespace lumarek
