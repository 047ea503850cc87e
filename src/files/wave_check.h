// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lumarek {

// Format tags of the WAV kinds the start sound may have.
enum WaveTag : std::uint16_t {
    WavePcm = 0x0001,
    WaveMsAdpcm = 0x0002,
    WaveFloat = 0x0003,
    WaveALaw = 0x0006,
    WaveMuLaw = 0x0007,
    WaveImaAdpcm = 0x0011,
    WaveExtensible = 0xFFFE,
};

// The two chunks a WAV file is read by, the first format chunk and the first
// data chunk: the search ends when both are found, and what follows is
// never looked at. A chunk that runs past the end of the file ends the
// search, with what the file holds of it.
struct WaveChunks {
    bool wave = false; // "RIFF", a size and "WAVE", or "WAVE" with the RIFF header left out
    bool riff = false; // with the RIFF header
    bool haveFormat = false, haveData = false;
    bool formatAfterData = false;
    const unsigned char* format = nullptr;
    std::size_t formatBytes = 0;
    const unsigned char* data = nullptr;
    std::size_t dataBytes = 0;
    std::string cutChunk; // the id of a chunk that runs past the end, as PrintedChunkId gives it
    bool dataCut = false; // that chunk is the data chunk
};
WaveChunks FindWaveChunks(const unsigned char* bytes, std::size_t size);

// A chunk's four-byte id for a text: printable ASCII as it is, any other
// byte (a NUL, a sample) and the backslash as \xNN, so that the text is
// never cut short nor holds raw bytes.
std::string PrintedChunkId(const unsigned char* id);

// What makes a WAV file unsafe to hand to a decoder, which takes a chunk's
// declared size and a format's rate at their word and allocates for them up
// front: a chunk that runs past the end of the file (but for the samples',
// which are taken as far as they go), a sample rate no device
// plays, or more sound than fits in memory. Empty when there is none;
// everything else is for the decoder to judge.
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
