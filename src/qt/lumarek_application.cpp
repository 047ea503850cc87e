// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "lumarek_application.h"

#include "message_boxes.h"

#include <QIcon>

#include <exception>

LumarekApplication::LumarekApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    // Only the name: a display name would be appended to every window title.
    setApplicationName(ApplicationTitle);
    setWindowIcon(QIcon(QStringLiteral(":/icons/lumarek-32.png")));
}

bool LumarekApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowErrorBox(QString::fromUtf8(error.what()));
    } catch (...) {
        ShowErrorBox(QStringLiteral("Unknown error"));
    }
    return true;
}
