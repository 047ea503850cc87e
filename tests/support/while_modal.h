// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

// Runs `inside` once `window` is the modal window, then closes it; `openIt`
// opens it and blocks until it is closed.
inline void WhileModal(const std::function<QWidget*()>& window, const std::function<void()>& openIt,
                       const std::function<void(QWidget&)>& inside)
{
    bool ran = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* open = window();
        if (ran || !open || QApplication::activeModalWidget() != open || !open->isVisible())
            return;
        ran = true;
        inside(*open);
        open->close();
    });
    poll.start(10);
    openIt();
    QVERIFY(ran);
}
