// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "lumarek_program.h"

int main(int argc, char** argv)
{
    LumarekProgram program(argc, argv);
    return program.Run();
}
