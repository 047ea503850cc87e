// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "win/main_window.h"
#include "win/about_window.h"

#include <windows.h>

// The program as it starts: the beat's priority raised, then the main window
// Form1 with its start-up, then the About window Form2, hidden and owned by
// Form1. Run shows Form1 and runs the message loop until Form1 is gone,
// however it went; the tests and the benchmark run their own loop instead.
class LumarekProgram {
public:
    LumarekProgram(HINSTANCE instance, lumarek::Nanos soundDelay = {});
    // The draw of r and the kind of timer fixed, for the tests.
    LumarekProgram(HINSTANCE instance, lumarek::DigitSource drawDigit,
                   BeatTimer::Clock clock = BeatTimer::Clock::HighResolution);

    TForm1& MainWindow() { return Form1; }
    TForm2& AboutWindow() { return Form2; }
    int Run(int showCommand);

private:
    struct ProcessSetup {
        ProcessSetup();
    } setup_;
    TForm1 Form1;
    TForm2 Form2;
};
