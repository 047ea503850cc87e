// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "message_boxes.h"

#include "core/error_text.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

QString WithFullStop(const QString& text)
{
    return QString::fromStdString(lumarek::ErrorBoxText(text.toStdString()));
}

void CentreOnScreen(QWidget& window)
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = window.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window.move(frame.topLeft());
    }
}

namespace {

// A box lays itself out when shown, so it is centred only then.
class CentredBox : public QMessageBox {
public:
    CentredBox(Icon icon, const QString& text) : QMessageBox(icon, ApplicationTitle, text, QMessageBox::Ok)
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
    CentredBox box(icon, text);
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
