// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

// Any bytes as the start sound, through the program's own loading code, with
// the device opened once: it either opens and plays or gives an error text.
#include "sound/audio_out.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static lumarek::AudioOut audio;
    static const std::string path = "/tmp/lumarek-fuzz-" + std::to_string(getpid()) + ".wav";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    try {
        audio.Open(path);
        audio.PlayStartSound();
    } catch (const std::runtime_error& error) {
        if (std::string(error.what()).empty())
            std::abort();
    }
    return 0;
}
