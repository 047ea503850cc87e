// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "message_boxes.h"

#include "design.h"

#include "core/error_text.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>

QString WithFullStop(const QString& text) { return QString::fromStdString(lumarek::ErrorBoxText(text.toStdString())); }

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

void ShowErrorBox(const QString& text) { RunBox(QMessageBox::Critical, WithFullStop(text)); }

void ShowMessage(const QString& text) { RunBox(QMessageBox::NoIcon, text); }
