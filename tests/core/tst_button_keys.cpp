// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "core/button_keys.h"
#include "core/error_text.h"

#include <doctest/doctest.h>

#include <string>

using namespace lumarek;

// Checks two small rules of the core as tables of input and expected answer, with no window
// involved: which action a key press on a focused button leads to, and how the error box's text is
// ended. Each row stands alone, and CAPTURE names the one that failed.
TEST_CASE("keys on a focused push button")
{
    using Key = ButtonKeyPress::Key;
    using A = ButtonKeyAction;
    struct Row {
        std::string name;
        ButtonKeyPress press;
        ButtonKeyAction action;
    };
    // After the key and its character come Shift, Ctrl and Alt, in that order, and what is left
    // out is false. Shift is harmless with a letter but makes Enter ignored.
    const Row rows[] = {
        {"s", {Key::Character, 's'}, A::ClickStartStop},
        {"S with Shift", {Key::Character, 'S', true}, A::ClickStartStop},
        {"S with Caps Lock", {Key::Character, 'S'}, A::ClickStartStop},
        {"p", {Key::Character, 'p'}, A::ClickPausa},
        {"P with Shift", {Key::Character, 'P', true}, A::ClickPausa},
        {"Ctrl+S", {Key::Character, 's', false, true}, A::LeaveToControl},
        {"Alt+S is the mnemonic's", {Key::Character, 's', false, false, true}, A::LeaveToControl},
        {"Alt+P is the mnemonic's", {Key::Character, 'p', false, false, true}, A::LeaveToControl},
        {"another letter", {Key::Character, 'x'}, A::LeaveToControl},
        {"a digit", {Key::Character, '5'}, A::LeaveToControl},
        {"Enter", {Key::Enter}, A::ClickFocusedButton},
        {"Shift+Enter", {Key::Enter, 0, true}, A::Ignore},
        {"Ctrl+Enter", {Key::Enter, 0, false, true}, A::Ignore},
        {"Alt+Enter", {Key::Enter, 0, false, false, true}, A::Ignore},
        {"Space and the rest", {Key::Other}, A::LeaveToControl},
    };
    for (const Row& row : rows) {
        CAPTURE(row.name);
        CHECK(int(ActionOfButtonKey(row.press)) == int(row.action));
    }
}

TEST_CASE("the error box's text ends in a full stop unless its last character sorts before it")
{
    // By character code, '-' (0x2D) and ')' (0x29) come before '.' (0x2E) and get no full stop,
    // while '/' (0x2F) gets one. The last byte of "ě" in UTF-8 is 0x9B, which as a signed char
    // would be negative and wrongly sort before it.
    const std::pair<std::string, std::string> rows[] = {
        {"Cannot open file nesviti.bmp", "Cannot open file nesviti.bmp."},
        {"Bitmap image is not valid", "Bitmap image is not valid."},
        {"Already stopped.", "Already stopped."},
        {"Ends in a dash -", "Ends in a dash -"},
        {"Ends in a bracket)", "Ends in a bracket)"},
        {"Ends in a slash/", "Ends in a slash/."},
        {"Ends in a digit 7", "Ends in a digit 7."},
        {"Končí na ě", "Končí na ě."},
        {"", ""},
    };
    for (const auto& [text, shown] : rows) {
        CAPTURE(text);
        CHECK(ErrorBoxText(text) == shown);
    }
}
