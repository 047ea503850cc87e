// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "message_boxes.h"

#include <exception>

// Runs a handler and shows what escapes it in the application's error box,
// the rest of the handler skipped: no exception may cross the window
// system's message dispatch.
template <class Handler>
void ReportingErrors(HWND owner, Handler&& handler) noexcept
{
    try {
        handler();
    } catch (const std::exception& error) {
        ShowErrorBox(owner, error.what());
    } catch (...) {
        ShowErrorBox(owner, "Unknown error");
    }
}
