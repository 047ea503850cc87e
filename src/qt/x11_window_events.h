// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QAbstractNativeEventFilter>

#include <functional>

class QWidget;

// What X tells of this program's windows that Qt keeps to itself: a window
// destroyed by another program, and a window given the focus (Qt hands the
// focus of a blocked window to the modal one itself, and tells no one
// else). Nothing on other window systems.
class X11WindowEvents : public QAbstractNativeEventFilter {
public:
    using WindowEvent = std::function<void(QWidget& window)>;
    X11WindowEvents(WindowEvent destroyedElsewhere, WindowEvent focusedIn);
    ~X11WindowEvents() override;

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    WindowEvent destroyedElsewhere_;
    WindowEvent focusedIn_;
};
