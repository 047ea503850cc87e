// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace lumarek {

enum class ReadStatus { Read, CannotOpen, TooLarge };

struct FileBytes {
    ReadStatus status = ReadStatus::CannotOpen;
    std::vector<unsigned char> bytes;
};

// Reads a data file whole. Only a regular file is read: a FIFO would block
// the open, a device never ends and claims no size, and a folder has no
// bytes. More than `limit` bytes is TooLarge, whatever the size claims; a
// size over the limit is TooLarge before a byte is read.
FileBytes ReadRegularFile(const std::string& fileName, std::size_t limit);

// The error text for a data file that is missing or cannot be read.
std::string CannotOpenText(const std::string& fileName);

} // namespace lumarek
