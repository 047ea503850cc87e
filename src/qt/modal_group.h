// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QObject>

class QWidget;
class QWindow;

// The windows as one group: the About window and the boxes are the main
// window's children, modal to it. On X the window manager keeps such a group together;
// on Wayland, Qt 6.4 closes a blocked window when the compositor asks it to,
// its own title bars minimise or maximise any window, and sway raises a
// clicked window over its dialog. So, on every window system:
// - a blocked window is not closed: the user closes the modal one first;
// - activating a blocked window activates the modal one, which comes to the front;
// - a child window minimised takes the main window along, and is brought
//   back with it by the rule above;
// - a window of fixed size that is maximised or made full screen returns.
// It watches every object's events from the time it is made.
class ModalGroup : public QObject {
    Q_OBJECT
public:
    ModalGroup();
    ~ModalGroup() override;

    // A window was given the focus by the window system.
    void HandBackToModal(const QWidget& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FocusWindowChanged(QWindow* focused);
    void WindowStateChanged(Qt::WindowState state);
};
