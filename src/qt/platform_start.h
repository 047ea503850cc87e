// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

// Qt's own messages while the window system starts. Without a display Qt
// prints several lines, advises reinstalling and aborts with a core dump;
// the program says what is wrong in one line instead and ends with status 1.
// Any other message is passed on once Qt has started.
class PlatformStart {
public:
    static void Begin();
    static void End();

    // What the program prints when there is no display to open its window on.
    static constexpr const char* NoDisplayText = "lumarek: no display to open the window on";
    // What it prints when the display is Wayland's and Qt's plugin for it is missing.
    static constexpr const char* NoWaylandPluginText =
        "lumarek: Qt's Wayland platform plugin is missing: install the package qt6-wayland";
};
