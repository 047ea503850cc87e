// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "lamp_box.h"

#include <QPainter>

// Holds one picture and draws it unscaled from the top-left corner; setPicture skips the repaint
// when the new image shares the old one's cache key.
LampBox::LampBox(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::NoFocus); }

void LampBox::setPicture(const QImage& picture)
{
    if (picture_.cacheKey() == picture.cacheKey() && !picture.isNull())
        return;
    picture_ = picture;
    update();
}

void LampBox::paintEvent(QPaintEvent*)
{
    if (picture_.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(0, 0, picture_);
}
