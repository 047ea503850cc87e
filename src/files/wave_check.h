// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include <cstddef>
#include <string>

namespace lumarek {

// What makes a WAV file unsafe to hand to the sound library, which takes a
// chunk's declared size and a format's rate at their word and allocates for
// them up front: a chunk that runs past the end of the file, a sample rate no
// device plays, or more sound than fits in memory. Empty when there is none;
// everything else is for the sound library to judge.
std::string WaveProblem(const unsigned char* data, std::size_t size);

} // namespace lumarek
