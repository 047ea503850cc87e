// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "qt/lumarek_application.h"

#include <QTest>

namespace lumarek::testing {

// The offscreen platform says "This plugin does not support
// propagateSizeHints()" (and the like) each time a window is laid out: noise
// in a headless run. Only those lines are dropped; every other message goes
// on to Qt Test's own handler, installed by qInit.
inline QtMessageHandler& QtTestHandler()
{
    static QtMessageHandler handler = nullptr;
    return handler;
}

inline void DropOffscreenPluginNotices(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("This plugin does not support "))
        && QGuiApplication::platformName() == QLatin1String("offscreen"))
        return;
    QtTestHandler()(type, context, message);
}

inline int RunQuietly(QObject* test, int argc, char** argv)
{
    QTest::qInit(test, argc, argv);
    QtTestHandler() = qInstallMessageHandler(DropOffscreenPluginNotices);
    const int failures = QTest::qRun();
    qInstallMessageHandler(QtTestHandler());
    QTest::qCleanup();
    return failures;
}

} // namespace lumarek::testing

// Like QTEST_MAIN, but with the program's own application object, so that
// exceptions end in its error box as they do in the program.
#define LUMAREK_TEST_MAIN(TestClass)                                                                                   \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        LumarekApplication app(argc, argv);                                                                            \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                       \
        TestClass test;                                                                                                \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return lumarek::testing::RunQuietly(&test, argc, argv);                                                        \
    }
