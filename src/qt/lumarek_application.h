// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QAbstractNativeEventFilter>
#include <QApplication>

// The application object: an exception that leaves any handler is shown in
// the error box, and the program goes on. It starts without a session bus,
// says so in one line and ends with status 1 when there is no display, and
// ends when another program destroys the main window.
class LumarekApplication : public QApplication, private QAbstractNativeEventFilter {
    Q_OBJECT
public:
    LumarekApplication(int& argc, char** argv);
    ~LumarekApplication() override;

    bool notify(QObject* receiver, QEvent* event) override;

    // What the program prints when there is no display to open its window on.
    static constexpr const char* NoDisplayText = "lumarek: no display to open the window on";

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    void WindowDestroyedElsewhere(QWidget& window);
};
