// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "sdl_hints.h"

#include "audio_out.h"

#include "core/error_text.h"

#include <string>

namespace lumarek {

void SetSdlHints()
{
    // The sound server lists the stream under the program's name.
    const std::string name(ApplicationTitle);
    SDL_SetHint(SDL_HINT_APP_NAME, name.c_str());
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, name.c_str());
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, name.c_str());
    // SDL would turn SIGINT and SIGTERM into events that nobody reads, and
    // the program could then no longer be ended by the system.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
}

SDL_AudioSpec ProgramStreamSpec(SDL_AudioCallback callback, void* userdata)
{
    SDL_AudioSpec wanted{};
    wanted.freq = AudioOut::SampleRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = AudioOut::Channels;
    wanted.samples = AudioOut::BufferFrames;
    wanted.callback = callback;
    wanted.userdata = userdata;
    return wanted;
}

} // namespace lumarek
