// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "voice_mixer.h"

#include <cstddef>
#include <memory>
#include <string>

namespace lumarek {

// The start sound from a WAV file, checked, decoded by SDL and converted to
// the output's rate and channels. Throws std::runtime_error with SDL's own
// text or with what the check found; `name` is the file's name in the texts.
std::shared_ptr<const StartSound> ReadStartSound(const std::string& file, int sampleRate, int channels);
std::shared_ptr<const StartSound> DecodeStartSound(const unsigned char* bytes, std::size_t size,
                                                   const std::string& name, int sampleRate, int channels);

// The hints SDL reads when it opens a WAV or a stream: call before either.
void SetSdlHints();

} // namespace lumarek
