// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "command_line.h"
#include "lumarek_program.h"

int main(int argc, char** argv)
{
    lumarek::AnswerHelpOrVersion(argc, argv);
    LumarekProgram program(argc, argv, lumarek::SoundDelayOrEnd(argc, argv));
    return program.Run();
}
