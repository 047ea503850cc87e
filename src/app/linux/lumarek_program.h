// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "qt/main_window.h"
#include "qt/lumarek_application.h"
#include "qt/about_window.h"

// The program as it starts: the process prepared, then the application
// object, the main window Form1 (whose creation runs start-up) and the
// hidden About window Form2, in that order. Form2 is Form1's child, so that
// every window system keeps it with the main window, modal to it and in
// front of it.
class LumarekProgram {
public:
    LumarekProgram(int& argc, char** argv, lumarek::Nanos soundDelay = {});

    TForm1& MainWindow() { return Form1; }
    // Shows the main window and runs the message loop until it is closed.
    int Run();

private:
    // Before any thread starts: the beat's priority.
    struct ProcessSetup {
        ProcessSetup();
    };

    ProcessSetup setup_;
    LumarekApplication application_;
    TForm1 Form1;
    TForm2 Form2{&Form1};
};
