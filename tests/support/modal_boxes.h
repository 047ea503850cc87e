// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

#include <functional>

// Watches for message boxes while a test runs and closes each one, keeping
// what it showed. The watcher's timer fires inside the box's nested loop.
class ModalBoxes : public QObject {
public:
    struct Seen {
        QString caption;
        QString text;
        QMessageBox::Icon icon;
        QStringList buttons;
        QPoint centre;
    };

    // While a box is open, onOpen runs first on every poll; a box is closed
    // once onOpen returns true (by default at once).
    explicit ModalBoxes(std::function<bool(QMessageBox&)> onOpen = {}) : onOpen_(std::move(onOpen))
    {
        QObject::connect(&poll_, &QTimer::timeout, this, &ModalBoxes::Poll);
        poll_.start(5);
    }

    QList<Seen> seen;

    QStringList Texts() const
    {
        QStringList texts;
        for (const Seen& s : seen)
            texts << s.text;
        return texts;
    }

private:
    void Poll()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box->property("closedByTest").toBool())
            return;
        if (onOpen_ && !onOpen_(*box))
            return;
        QStringList buttons;
        for (QAbstractButton* b : box->buttons())
            buttons << b->text();
        seen.append({box->windowTitle(), box->text(), box->icon(), buttons, box->frameGeometry().center()});
        box->setProperty("closedByTest", true);
        box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->reject();
    }

    std::function<bool(QMessageBox&)> onOpen_;
    QTimer poll_;
};
