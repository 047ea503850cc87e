// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "message_boxes.h"

#include <exception>

// Runs a handler and shows what escapes it in the application's error box,
// the rest of the handler skipped: no exception may cross Qt's event delivery.
template <class Handler>
void ReportingErrors(Handler&& handler) noexcept
{
    try {
        handler();
    } catch (const std::exception& error) {
        ShowErrorBox(QString::fromUtf8(error.what()));
    } catch (...) {
        ShowErrorBox(QStringLiteral("Unknown error"));
    }
}

// A slot that runs `method` of `object` that way.
template <class Object>
auto ReportingSlot(Object* object, void (Object::*method)())
{
    return [object, method] { ReportingErrors([&] { (object->*method)(); }); };
}
