// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "core/beat_clock.h"

namespace lumarek {

// The --sound-delay given, or none; a bad one is told on standard error and
// ends the program with BadCommandLine.
Nanos SoundDelayOrEnd(int argc, char** argv);

// Answers --help and --version on standard output and ends the program;
// returns for any other command line, which is left to Qt. Runs before any
// window exists, so it needs no display.
void AnswerHelpOrVersion(int argc, char** argv);

} // namespace lumarek
