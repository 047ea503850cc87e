// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QApplication>

// The application object: an exception that leaves any handler is shown in
// the error box, and the program goes on.
class LumarekApplication : public QApplication {
    Q_OBJECT
public:
    LumarekApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};
