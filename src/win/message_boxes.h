// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include <windows.h>

#include <string>

// Both boxes stand at the centre of the screen, belong to `owner` (modal to
// it, minimised and restored with it), carry the application title and one
// OK, which Enter and Escape press. Each waits in the box's own loop, which
// goes on dispatching posted messages: ticks go on meanwhile.

// The application's error box: the error icon and the text with its full stop.
void ShowErrorBox(HWND owner, const std::string& text);

// The program's own message: no icon.
void ShowMessage(HWND owner, const std::string& text);
