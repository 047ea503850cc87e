// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

// Any bytes as the start sound, through the program's own loading code, with
// the device opened once: it either opens and plays or gives an error text.
#include "sound/audio_out.h"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// The input as a file by name, kept in memory: nothing is left on the disk,
// however the run ends.
const std::string& InputFile(const std::uint8_t* data, std::size_t size)
{
    static const int file = memfd_create("lumarek-fuzz.wav", MFD_CLOEXEC);
    static const std::string path = "/proc/self/fd/" + std::to_string(file);
    if (file < 0 || ftruncate(file, 0) != 0)
        std::abort();
    for (std::size_t done = 0; done < size;) {
        const ssize_t wrote = pwrite(file, data + done, size - done, off_t(done));
        if (wrote <= 0)
            std::abort();
        done += std::size_t(wrote);
    }
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static lumarek::AudioOut audio;
    const std::string& path = InputFile(data, size);
    try {
        audio.Open(path);
        audio.PlayStartSound();
    } catch (const std::runtime_error& error) {
        if (std::string(error.what()).empty())
            std::abort();
    }
    return 0;
}
