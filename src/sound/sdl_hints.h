// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include <SDL.h>

namespace lumarek {

// The hints SDL reads when it opens the sound device: call before.
void SetSdlHints();

// The stream the program asks SDL for (its rate, channels and buffer), fed
// by `callback`; a yardstick that stands for the program asks for the same.
SDL_AudioSpec ProgramStreamSpec(SDL_AudioCallback callback, void* userdata);

} // namespace lumarek
