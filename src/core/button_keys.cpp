// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "button_keys.h"

namespace lumarek {

// A stateless mapping from one key press to what the window does; a press that matches no rule is
// left to the button's own handling.
ButtonKeyAction ActionOfButtonKey(const ButtonKeyPress& press)
{
    using Key = ButtonKeyPress::Key;
    const bool modified = press.shift || press.control || press.alt;
    switch (press.key) {
    case Key::Enter: return modified ? ButtonKeyAction::Ignore : ButtonKeyAction::ClickFocusedButton;
    case Key::Character:
        // Shift is not tested here because it types the capital S or P; Alt+S goes to the control
        // as a mnemonic.
        if (press.control || press.alt)
            return ButtonKeyAction::LeaveToControl;
        if (press.character == 's' || press.character == 'S')
            return ButtonKeyAction::ClickStartStop;
        if (press.character == 'p' || press.character == 'P')
            return ButtonKeyAction::ClickPausa;
        return ButtonKeyAction::LeaveToControl;
    case Key::Other: break;
    }
    return ButtonKeyAction::LeaveToControl;
}

} // namespace lumarek
