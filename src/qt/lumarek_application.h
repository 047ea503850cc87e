// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "modal_group.h"
#include "x11_window_events.h"

#include <QApplication>

#include <optional>

// The application object: an exception that leaves any handler is shown in
// the error box, and the program goes on. It starts in the platform's
// environment (platform_environment.h), says in one line why Qt could not
// start (PlatformStart), ends when another program destroys the main window
// (X11WindowEvents), and keeps the main window and its modal children one
// group on every window system (ModalGroup).
class LumarekApplication : public QApplication {
    Q_OBJECT
public:
    LumarekApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

private:
    void WindowDestroyedElsewhere(QWidget& window);

    std::optional<ModalGroup> modalGroup_;
    std::optional<X11WindowEvents> x11Events_;
};
