// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "design.h"

#include <QFont>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

using namespace lumarek;

// Dresses windows from their descriptions and places them on the desktop. Qt's screens and window
// frames become the core's rectangles, the core's rules pick a position, and only that position
// goes back to Qt, as a move. The screens are asked for afresh at each placement, and with none
// the window stays where it is.
QString QtText(std::string_view utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }

void ApplyDesign(QWidget& window, const WindowDesign& design)
{
    window.setObjectName(QtText(design.name));
    window.setWindowTitle(QtText(design.title));
    QFont font;
    font.setFamilies({QtText(FormFontFamily)});
    font.setPointSize(FormFontPoints);
    window.setFont(font);
    // The size inside the frame; the title bar and borders come on top.
    window.setFixedSize(design.client.width, design.client.height);
}

std::vector<Screen> DesktopScreens()
{
    std::vector<Screen> screens;
    const QScreen* primary = QGuiApplication::primaryScreen();
    const auto add = [&](const QScreen& screen) {
        screens.push_back({DesignRect(screen.geometry()), DesignRect(screen.availableGeometry())});
    };
    if (primary)
        add(*primary);
    // The primary screen is already in the list, so it is skipped here and appears once.
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen != primary)
            add(*screen);
    return screens;
}

namespace {

void Place(QWidget& window, FirstPlace rule, QPoint designPlace)
{
    const std::vector<Screen> screens = DesktopScreens();
    if (screens.empty())
        return;
    const ScreenRect placed = FirstFramePlace(rule, screens,
                                              DesignRect(QRect(designPlace, window.frameGeometry().size())));
    // QWidget::move takes the frame's corner, which matches the frame rectangle given to the rule.
    window.move(placed.left, placed.top);
}

} // namespace

void PlaceFirst(QWidget& window, const WindowDesign& design)
{
    Place(window, design.firstPlace, {design.left, design.top});
}

void CentreOnScreen(QWidget& window) { Place(window, FirstPlace::Centred, {}); }

void KeepOnScreen(QWidget& window)
{
    const std::vector<Screen> screens = DesktopScreens();
    if (screens.empty())
        return;
    const QRect frame = window.frameGeometry();
    const ScreenRect kept = KeptOnScreens(screens, DesignRect(frame));
    // A window already in place gets no move.
    if (kept.left != frame.left() || kept.top != frame.top())
        window.move(kept.left, kept.top);
}
