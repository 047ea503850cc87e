// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include "wave_decode.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lumarek {

// Decodes compressed samples (MS and IMA ADPCM, A-law, mu-law) to 16-bit PCM
// at the file's rate and channels with the system's audio codecs; throws
// std::runtime_error with the system's text when it cannot.
std::vector<std::int16_t> DecodeWithSystemCodec(const WaveParts& wave);

// The system's text for a multimedia error code.
std::string MultimediaErrorText(unsigned code);

} // namespace lumarek
