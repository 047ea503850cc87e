// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "message_boxes.h"

#include "core/error_text.h"
#include "core/placement.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

QString WithFullStop(const QString& text)
{
    return QString::fromStdString(lumarek::ErrorBoxText(text.toStdString()));
}

namespace {

// Where a frame of this size goes at `wanted` to stay on the work area.
QPoint KeptOnScreen(QPoint wanted, QSize frame, const QRect& area)
{
    const lumarek::ScreenRect kept = lumarek::KeptIn({area.left(), area.top(), area.width(), area.height()},
                                                     {wanted.x(), wanted.y(), frame.width(), frame.height()});
    return {kept.left, kept.top};
}

} // namespace

void CentreOnScreen(QWidget& window)
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        QRect frame = window.frameGeometry();
        frame.moveCenter(area.center());
        window.move(KeptOnScreen(frame.topLeft(), frame.size(), area));
    }
}

void PlaceOnScreen(QWidget& window, QPoint topLeft)
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window.move(KeptOnScreen(topLeft, window.frameGeometry().size(), screen->availableGeometry()));
    else
        window.move(topLeft);
}

void KeepOnScreen(QWidget& window)
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect frame = window.frameGeometry();
        const QPoint kept = KeptOnScreen(frame.topLeft(), frame.size(), screen->availableGeometry());
        if (kept != frame.topLeft())
            window.move(kept);
    }
}

QWidget* MainWindow()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->windowType() == Qt::Window && !qobject_cast<QDialog*>(window))
            return window;
    return nullptr;
}

namespace {

// A box lays itself out when shown, so it is centred only then.
class CentredBox : public QMessageBox {
public:
    CentredBox(Icon icon, const QString& text, QWidget* owner)
        : QMessageBox(icon, ApplicationTitle, text, QMessageBox::Ok, owner)
    {
        setEscapeButton(QMessageBox::Ok);
        setDefaultButton(QMessageBox::Ok);
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        CentreOnScreen(*this);
    }
};

void RunBox(QMessageBox::Icon icon, const QString& text)
{
    // A box belongs to the main window once that is on the screen: the window
    // manager then minimises and restores them together and keeps the box in
    // front, so that a box minimised alone cannot lock the program up.
    QWidget* main = MainWindow();
    CentredBox box(icon, text, main && main->isVisible() ? main : nullptr);
    box.exec();
}

} // namespace

void ShowErrorBox(const QString& text)
{
    RunBox(QMessageBox::Critical, WithFullStop(text));
}

void ShowMessage(const QString& text)
{
    RunBox(QMessageBox::NoIcon, text);
}
