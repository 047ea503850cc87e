// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "modal_group.h"

#include "message_boxes.h"
#include "sway_ipc.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

// A window is blocked while another window is modal to the application, or
// to it.
bool BlockedByModal(const QWidget& window)
{
    const QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible() || modal == &window)
        return false;
    return modal->windowModality() == Qt::ApplicationModal
        || (modal->parentWidget() && modal->parentWidget()->window() == &window);
}

} // namespace

ModalGroup::ModalGroup()
{
    qApp->installEventFilter(this); // sees every object's events
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &ModalGroup::FocusWindowChanged);
}

ModalGroup::~ModalGroup() { qApp->removeEventFilter(this); }

bool ModalGroup::eventFilter(QObject* watched, QEvent* event)
{
    if (!watched->isWidgetType())
        return false;
    auto& widget = static_cast<QWidget&>(*watched);
    switch (event->type()) {
    case QEvent::Close:
        if (widget.isWindow() && BlockedByModal(widget)) {
            event->ignore();
            return true;
        }
        return false;
    case QEvent::Show:
        if (widget.isWindow() && widget.windowHandle())
            connect(widget.windowHandle(), &QWindow::windowStateChanged, this, &ModalGroup::WindowStateChanged,
                    Qt::UniqueConnection);
        return false;
    default: return false;
    }
}

void ModalGroup::FocusWindowChanged(QWindow* focused)
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (focused && window->windowHandle() == focused)
            HandBackToModal(*window);
}

// sway answers a window's request to be activated by marking it urgent
// (its focus_on_window_activation is "urgent" unless its user chose
// otherwise) and leaves it behind the window just clicked; asked on its own
// socket, it focuses and raises it. Qt itself asks to activate the blocked
// window that was clicked, and once sway has taken that request, the window
// is no longer marked as wanting attention.
void ModalGroup::HandBackToModal(const QWidget& window)
{
    if (!BlockedByModal(window))
        return;
    // Once this activation is over, or the compositor takes it back.
    QMetaObject::invokeMethod(
        this,
        [this, modal = QPointer<QWidget>(QApplication::activeModalWidget()),
         blocked = QPointer<const QWidget>(&window)] {
            if (!modal || !modal->isVisible() || !blocked)
                return;
            modal->activateWindow();
            TellSway(SwayCriteria(*modal) + QStringLiteral(" focus"));
            QTimer::singleShot(200, this, [blocked] {
                if (blocked)
                    TellSway(SwayCriteria(*blocked) + QStringLiteral(" urgent disable"));
            });
        },
        Qt::QueuedConnection);
}

void ModalGroup::WindowStateChanged(Qt::WindowState state)
{
    auto* handle = qobject_cast<QWindow*>(sender());
    if (!handle)
        return;
    QWidget* main = MainWindow();
    const bool fixedSize = handle->minimumSize() == handle->maximumSize();
    if ((state == Qt::WindowMaximized || state == Qt::WindowFullScreen) && fixedSize) {
        QMetaObject::invokeMethod(
            handle, [handle] { handle->setWindowStates(Qt::WindowNoState); }, Qt::QueuedConnection);
    } else if (state == Qt::WindowMinimized && main && main->windowHandle() != handle
               && handle->transientParent() == main->windowHandle() && !main->isMinimized()) {
        main->showMinimized();
    }
}
