/*
 * Shows modal message boxes centred on the primary screen; both kinds run through one helper,
 * which returns only once the box is closed.
 */
#include "message_boxes.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

QString WithFullStop(const QString& text)
{
    if (!text.isEmpty() && text.back() > QLatin1Char('.'))
        return text + QLatin1Char('.');
    return text;
}

namespace {

void RunBox(QMessageBox::Icon icon, const QString& text)
{
    QMessageBox box(icon, ApplicationTitle, text, QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    // Sized before it is shown, since the centring below needs its width and height.
    box.adjustSize();
    // With no primary screen, placement is left to Qt.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = box.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        box.move(frame.topLeft());
    }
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
