// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "core/error_text.h"

#include <QString>

class QWidget;

// The application's title: the caption of every box and the task bar's name.
inline const QString ApplicationTitle = QString::fromUtf8(lumarek::ApplicationTitle.data(),
                                                          qsizetype(lumarek::ApplicationTitle.size()));

// The program's main window: its one top-level window that is no dialog.
QWidget* MainWindow();

// Error texts end in a full stop unless their last character sorts before it.
QString WithFullStop(const QString& text);

// The box for an error that left a handler: error icon, one OK.
void ShowErrorBox(const QString& text);

// The program's own message: no icon, centred on the screen, one OK that
// Enter and Escape both press. Waits in a nested loop, so ticks go on.
void ShowMessage(const QString& text);
