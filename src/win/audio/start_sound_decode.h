// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace lumarek {

struct StartSound;

// The start sound in the output's rate and channels; throws
// std::runtime_error with the text of what is wrong with the file.
std::shared_ptr<const StartSound> ReadStartSound(const std::string& fileName, int rate, int channels);
std::shared_ptr<const StartSound> DecodeStartSound(const unsigned char* bytes, std::size_t size,
                                                   const std::string& name, int rate, int channels);

} // namespace lumarek
