// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

namespace lumarek {

// A key pressed while one of the window's push buttons has the focus, as
// the front end sees it: the character it types (lower or upper case), or
// Enter, and the modifier keys held (a keypad's own flag is no modifier).
struct ButtonKeyPress {
    enum class Key { Character, Enter, Other };
    Key key = Key::Other;
    char character = 0;
    bool shift = false;
    bool control = false;
    bool alt = false;
};

enum class ButtonKeyAction {
    LeaveToControl,     // the button's own handling (Space, Tab, Alt+letter mnemonics)
    ClickStartStop,     // plain S
    ClickPausa,         // plain P
    ClickFocusedButton, // Enter with no modifier
    Ignore,             // Enter with a modifier: nothing happens
};

// The plain letters S and P work on any push button, in either case; Enter
// clicks the focused button only with no modifier held.
ButtonKeyAction ActionOfButtonKey(const ButtonKeyPress& press);

} // namespace lumarek
