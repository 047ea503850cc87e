// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace lumarek {

// What makes a WAV file unsafe to hand to the sound library, which takes a
// chunk's declared size and a format's rate at their word and allocates for
// them up front: a chunk that runs past the end of the file, a sample rate no
// device plays, or more sound than fits in memory. Empty when there is none;
// everything else is for the sound library to judge.
std::string WaveProblem(const unsigned char* data, std::size_t size);

// The start sound's file, read whole so that its chunks are checked before a
// decoder allocates for them. Throws std::runtime_error with the user's text.
std::vector<unsigned char> ReadSoundFile(const std::string& name);
// Throws std::runtime_error with the user's text when the bytes are not fit
// for a decoder: what WaveProblem finds, or nothing at all.
void CheckSoundBytes(const unsigned char* data, std::size_t size, const std::string& name);
// A file that decoded to no sound.
std::string NoSamplesText(const std::string& name);

} // namespace lumarek
