// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "lumarek_program.h"

#include "core/release_draw.h"

#include <utility>

LumarekProgram::ProcessSetup::ProcessSetup() { BeatTimer::RaiseThreadPriority(); }

// Delegates to the constructor below, so both windows exist and are linked before the body sets
// the delay.
LumarekProgram::LumarekProgram(HINSTANCE instance, lumarek::Nanos soundDelay)
    : LumarekProgram(instance, lumarek::ClockSeededDigits(lumarek::UtcTimeOfDayMs()))
{
    Form1.MediaPlayer().SetSoundDelay(soundDelay);
}

LumarekProgram::LumarekProgram(HINSTANCE instance, lumarek::DigitSource drawDigit, BeatTimer::Clock clock)
    : Form1(instance, std::move(drawDigit), clock), Form2(instance, Form1.Handle())
{
    Form1.SetAboutWindow(&Form2);
}

int LumarekProgram::Run(int showCommand)
{
    Form1.Show(showCommand);
    MSG message;
    BOOL got;
    // GetMessageW gives 0 for WM_QUIT, whose wParam becomes the exit code, but -1 on an error:
    // testing for > 0 ends the loop then too, and Run returns 1.
    while ((got = GetMessageW(&message, nullptr, 0, 0)) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return got == 0 ? int(message.wParam) : 1;
}
