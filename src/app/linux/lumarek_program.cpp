// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "lumarek_program.h"

LumarekProgram::ProcessSetup::ProcessSetup() { BeatTimer::RaiseThreadPriority(); }

LumarekProgram::LumarekProgram(int& argc, char** argv, lumarek::Nanos soundDelay) : application_(argc, argv)
{
    Form1.MediaPlayer().SetSoundDelay(soundDelay);
    // Form1 is built before Form2, so it gets the pointer here, once both exist; Form2, declared
    // last, is destroyed first.
    Form1.SetAboutWindow(&Form2);
}

int LumarekProgram::Run()
{
    Form1.show();
    return application_.exec();
}
