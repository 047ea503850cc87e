// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "qt/lumarek_application.h"

#include <QTest>

// Like QTEST_MAIN, but with the program's own application object, so that
// exceptions end in its error box as they do in the program.
#define LUMAREK_TEST_MAIN(TestClass)                                                                 \
    int main(int argc, char** argv)                                                                  \
    {                                                                                                \
        LumarekApplication app(argc, argv);                                                          \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                     \
        TestClass test;                                                                              \
        QTEST_SET_MAIN_SOURCE_PATH                                                                   \
        return QTest::qExec(&test, argc, argv);                                                      \
    }
