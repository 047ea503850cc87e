// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "lumarek_application.h"

#include "message_boxes.h"
#include "platform_environment.h"
#include "platform_start.h"

#include <QDialog>
#include <QIcon>

#include <exception>

namespace {

int& BeforeQtStarts(int& argc, char** argv)
{
    ChoosePlatformEnvironment(argc, argv);
    PlatformStart::Begin();
    return argc;
}

} // namespace

LumarekApplication::LumarekApplication(int& argc, char** argv) : QApplication(BeforeQtStarts(argc, argv), argv)
{
    PlatformStart::End();
    // Only the name: a display name would be appended to every window title.
    setApplicationName(ApplicationTitle);
    setWindowIcon(QIcon(QStringLiteral(":/icons/lumarek-32.png")));
    modalGroup_.emplace();
    x11Events_.emplace([this](QWidget& window) { WindowDestroyedElsewhere(window); },
                       [this](QWidget& window) { modalGroup_->HandBackToModal(window); });
}

bool LumarekApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowErrorBox(QString::fromUtf8(error.what()));
    } catch (...) {
        ShowErrorBox(QStringLiteral("Unknown error"));
    }
    return true;
}

void LumarekApplication::WindowDestroyedElsewhere(QWidget& window)
{
    if (auto* dialog = qobject_cast<QDialog*>(&window)) {
        dialog->reject(); // a box or the About window: its loop ends
        return;
    }
    if (&window == MainWindow())
        exit(0); // the main window: every loop ends, and so does the program
}
