// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

// The form's description (core/form_design.h) in Qt's terms, and the core's
// placement rules applied to Qt's screens.

#include "core/form_design.h"

#include <QRect>
#include <QString>

#include <string_view>
#include <vector>

class QWidget;

QString QtText(std::string_view utf8);
inline QRect QtRect(const lumarek::ScreenRect& rect) { return {rect.left, rect.top, rect.width, rect.height}; }
inline lumarek::ScreenRect DesignRect(const QRect& rect)
{
    return {rect.left(), rect.top(), rect.width(), rect.height()};
}

// A window's name, title, font and fixed size, as described.
void ApplyDesign(QWidget& window, const lumarek::WindowDesign& design);

// The desktop's screens, the primary one first, as the placement rules take
// them; empty where there is none.
std::vector<lumarek::Screen> DesktopScreens();
// Puts the window where it goes when first shown (FirstFramePlace), once
// its frame is known.
void PlaceFirst(QWidget& window, const lumarek::WindowDesign& design);
// Centres a window's frame on the primary screen's work area, as a box.
void CentreOnScreen(QWidget& window);
// Moves a window's frame back onto the work area of the screen it stands
// on, as far as it takes, once that has shrunk or moved.
void KeepOnScreen(QWidget& window);
