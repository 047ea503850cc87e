// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "core/tick.h"

#include <QWidget>

// A filled circle with a one-pixel black outline: the impulse LED.
class CircleShape : public QWidget {
    Q_OBJECT
public:
    explicit CircleShape(QWidget* parent = nullptr);

    lumarek::Colour fillColour() const { return fill_; }
    void setFillColour(lumarek::Colour colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    lumarek::Colour fill_ = lumarek::White;
};
