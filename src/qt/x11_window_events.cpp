// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "x11_window_events.h"

#include <QApplication>
#include <QWidget>

#include <utility>

#ifdef Q_OS_LINUX
#include <xcb/xcb.h>
#endif

X11WindowEvents::X11WindowEvents(WindowEvent destroyedElsewhere, WindowEvent focusedIn)
    : destroyedElsewhere_(std::move(destroyedElsewhere)), focusedIn_(std::move(focusedIn))
{
    qApp->installNativeEventFilter(this);
}

X11WindowEvents::~X11WindowEvents() { qApp->removeNativeEventFilter(this); }

bool X11WindowEvents::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
#ifdef Q_OS_LINUX
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const auto windowOf = [](xcb_window_t id) -> QWidget* {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->internalWinId() == WId(id))
                return window;
        return nullptr;
    };
    switch (event->response_type & 0x7F) {
    case XCB_DESTROY_NOTIFY:
        // Qt destroys its own windows only after it has let go of them, so a
        // window that Qt still holds was destroyed by someone else.
        if (QWidget* window = windowOf(static_cast<const xcb_destroy_notify_event_t*>(message)->window))
            destroyedElsewhere_(*window);
        break;
    case XCB_FOCUS_IN:
        if (QWidget* window = windowOf(static_cast<const xcb_focus_in_event_t*>(message)->event))
            focusedIn_(*window);
        break;
    default: break;
    }
#else
    (void)eventType;
    (void)message;
#endif
    return false;
}
