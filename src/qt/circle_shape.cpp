// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "circle_shape.h"

#include <QPainter>

// Paints a circle in a stored colour, which a change replaces before asking for a repaint.
CircleShape::CircleShape(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::NoFocus); }

void CircleShape::setFillColour(lumarek::Colour colour)
{
    if (colour == fill_)
        return;
    fill_ = colour;
    update();
}

void CircleShape::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(QColor(lumarek::RedOf(fill_), lumarek::GreenOf(fill_), lumarek::BlueOf(fill_)));
    // One less than the widget, so the outline stays inside: at width 20 it ends on pixel 19.
    painter.drawEllipse(QRect(0, 0, width() - 1, height() - 1));
}
