// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QString>

class QWidget;

// A command on sway's socket, where there is one (SWAYSOCK); nothing elsewhere.
void TellSway(const QString& command);

// sway's criteria for one of this program's windows.
QString SwayCriteria(const QWidget& window);
