// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "platform_environment.h"

#include <QFileInfo>
#include <QString>
#include <QtGlobal>

// Sets up to two environment variables, each only where it is unset or empty, so a value the user
// gave stays; outside Linux it does nothing.
void ChoosePlatformEnvironment(int argc, char** argv)
{
#ifdef Q_OS_LINUX
    // An unset XDG_RUNTIME_DIR reads as empty, so the path tested is then /bus.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")
        && !QFileInfo::exists(qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/bus")))
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    const auto platformArgument = [&] {
        for (int i = 1; i < argc; ++i)
            if (qstrcmp(argv[i], "-platform") == 0 || qstrcmp(argv[i], "--platform") == 0)
                return true;
        return false;
    };
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !platformArgument()
        && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb;wayland");
#else
    (void)argc;
    (void)argv;
#endif
}
