// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QImage>
#include <QWidget>

// An image box: the picture at its own size from the top-left corner, clipped
// to the box; with no picture the window's background shows through.
class LampBox : public QWidget {
    Q_OBJECT
public:
    explicit LampBox(QWidget* parent = nullptr);

    void setPicture(const QImage& picture); // keeps its own copy
    const QImage& picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
};
