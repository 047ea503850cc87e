// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "lumarek.h"
#include "lumarek_help.h"

#include <windows.h>

// The program as it starts: the main window Form1 with its start-up, then
// the About window Form2, hidden; Run shows Form1 and runs the message loop
// until Form1 is gone, however it went.
class LumarekProgram {
public:
    explicit LumarekProgram(HINSTANCE instance);
    int Run(int showCommand);

private:
    struct ProcessSetup {
        ProcessSetup();
    } setup_;
    TForm1 Form1;
    TForm2 Form2;
};
