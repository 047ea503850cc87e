// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

namespace lumarek {

// Answers --help and --version on standard output and ends the program;
// returns for any other command line, which is left to Qt. Runs before any
// window exists, so it needs no display.
void AnswerHelpOrVersion(int argc, char** argv);

} // namespace lumarek
