// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "form_design.h"

#include <algorithm>

namespace lumarek {

// Every table row stands at its own control's index.
static_assert([] {
    for (int i = 0; i < FormControlCount; ++i)
        if (int(FormControls[std::size_t(i)].control) != i)
            return false;
    return true;
}());

DesignSize FittedLabelSize(ControlKind kind, DesignSize design, DesignSize text)
{
    // The font here may be wider or taller than the one the form was drawn with.
    const int height = std::max(design.height, text.height);
    if (kind == ControlKind::Counter)
        return {std::max(text.width, 1), height};
    return {std::max(design.width, text.width), height};
}

ScreenRect FirstFramePlace(FirstPlace rule, std::span<const Screen> screens, const ScreenRect& frame)
{
    if (rule == FirstPlace::Centred)
        return CentredIn(screens.front().workArea, frame.width, frame.height);
    return KeptOnScreens(screens, frame);
}

} // namespace lumarek
