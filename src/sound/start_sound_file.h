// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "voice_mixer.h"

#include <cstddef>
#include <memory>
#include <string>

namespace lumarek {

// The start sound from a WAV file, on every platform: read once, its chunks
// checked before anything is allocated for them, decoded and converted to
// the output's rate and channels by our own code. Throws std::runtime_error
// with the text of what is wrong with the file; `name` is the file's name in
// the texts.
std::shared_ptr<const StartSound> ReadStartSound(const std::string& file, int sampleRate, int channels);
std::shared_ptr<const StartSound> DecodeStartSound(const unsigned char* bytes, std::size_t size,
                                                   const std::string& name, int sampleRate, int channels);

} // namespace lumarek
