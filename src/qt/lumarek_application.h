// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QAbstractNativeEventFilter>
#include <QApplication>

// The application object: an exception that leaves any handler is shown in
// the error box, and the program goes on. It starts without a session bus,
// says so in one line and ends with status 1 when there is no display, and
// ends when another program destroys the main window. It keeps the main
// window and its modal children one group on every window system
// (eventFilter and the handlers after it).
class LumarekApplication : public QApplication, private QAbstractNativeEventFilter {
    Q_OBJECT
public:
    LumarekApplication(int& argc, char** argv);
    ~LumarekApplication() override;

    bool notify(QObject* receiver, QEvent* event) override;

    // What the program prints when there is no display to open its window on.
    static constexpr const char* NoDisplayText = "lumarek: no display to open the window on";
    // What it prints when the display is Wayland's and Qt's plugin for it is missing.
    static constexpr const char* NoWaylandPluginText =
        "lumarek: Qt's Wayland platform plugin is missing: install the package qt6-wayland";

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    void WindowDestroyedElsewhere(QWidget& window);
    void FocusWindowChanged(QWindow* focused);
    void HandBackToModal(const QWidget& window);
    void WindowStateChanged(Qt::WindowState state);
};
