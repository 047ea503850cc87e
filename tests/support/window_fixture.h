// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "qt/lumarek.h"
#include "ui_lumarek.h"

#include <QApplication>
#include <QDir>
#include <QTest>

#include <memory>

// The main window as the program opens it, started in the folder with the
// shipped data files; r is fixed so that every countdown is known ahead.
inline std::unique_ptr<TForm1> OpenMainWindow(unsigned r = 0)
{
    QDir::setCurrent(qEnvironmentVariable("LUMAREK_DATA"));
    auto window = std::make_unique<TForm1>([r] { return r; });
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window.get());
    return window;
}
