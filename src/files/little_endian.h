// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include <cstdint>

namespace lumarek {

// Little-endian fields of file headers (BMP, RIFF).
inline std::uint32_t U16(const unsigned char* p) { return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8; }
inline std::uint32_t U32(const unsigned char* p) { return U16(p) | U16(p + 2) << 16; }
inline void Put16(unsigned char* p, std::uint32_t v)
{
    p[0] = (unsigned char)(v & 0xFF);
    p[1] = (unsigned char)(v >> 8 & 0xFF);
}
inline void Put32(unsigned char* p, std::uint32_t v)
{
    Put16(p, v & 0xFFFF);
    Put16(p + 2, v >> 16);
}

} // namespace lumarek
