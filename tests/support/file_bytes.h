// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

// WAV and BMP files built byte by byte, for the kinds and faults the test
// matrix does not hold: plain C++, for every test on Linux and Windows.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

namespace lumarek::testing {

using Bytes = std::vector<unsigned char>;

// Little-endian fields written over what `b` holds at `at`.
inline void PutLe16(Bytes& b, std::size_t at, std::uint32_t v)
{
    b[at] = static_cast<unsigned char>(v);
    b[at + 1] = static_cast<unsigned char>(v >> 8);
}
inline void PutLe32(Bytes& b, std::size_t at, std::uint32_t v)
{
    for (std::size_t i = 0; i < 4; ++i)
        b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}
inline std::uint32_t Le32At(const Bytes& b, std::size_t at)
{
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16
        | std::uint32_t(b[at + 3]) << 24;
}

inline Bytes Le16(std::uint32_t v) { return {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)}; }
inline Bytes Le32(std::uint32_t v)
{
    Bytes b(4);
    PutLe32(b, 0, v);
    return b;
}

inline Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// RIFF: a chunk whose size field says `declared` and whose body is `body`.
inline Bytes Chunk(const std::string& id, const Bytes& body, std::uint32_t declared)
{
    return Cat({Text(id), Le32(declared), body});
}
// A well-formed chunk: its own size, padded to an even length.
inline Bytes Chunk(const std::string& id, const Bytes& body)
{
    Bytes c = Chunk(id, body, std::uint32_t(body.size()));
    if (body.size() & 1)
        c.push_back(0);
    return c;
}
inline Bytes Riff(const std::vector<Bytes>& chunks)
{
    Bytes body = Text("WAVE");
    for (const Bytes& c : chunks)
        body.insert(body.end(), c.begin(), c.end());
    return Chunk("RIFF", body);
}

// A WAVE format chunk's body: `tail` follows the 16 bytes every format has.
inline Bytes WaveFormat(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                        std::uint16_t blockAlign, const Bytes& tail = {})
{
    return Cat({Le16(tag), Le16(channels), Le32(rate), Le32(rate * blockAlign), Le16(blockAlign), Le16(bits), tail});
}
inline Bytes Wave(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                  const Bytes& samples, std::uint16_t blockAlign, const Bytes& formatTail = {})
{
    return Riff({Chunk("fmt ", WaveFormat(tag, channels, rate, bits, blockAlign, formatTail)), Chunk("data", samples)});
}
// 16-bit mono PCM at `rate`.
inline Bytes PcmWave(std::uint32_t rate, const Bytes& samples) { return Wave(1, 1, rate, 16, samples, 2); }

// BMP: a picture under any header, `table` (palette or masks) right after
// it, `gap` bytes, then the rows, each of index 1 (white at 16 bits and
// more) over the picture's width and padded with 0.
struct BitmapShape {
    int infoSize = 40, width = 2, height = 2, bits = 8, compression = 0;
    std::uint32_t coloursUsed = 0;
    Bytes table;
    int gap = 0;
};

inline Bytes Bitmap(const BitmapShape& shape)
{
    const std::size_t stride = std::size_t(shape.width * shape.bits + 31) / 32 * 4;
    const std::size_t offset = 14 + std::size_t(shape.infoSize) + shape.table.size() + std::size_t(shape.gap);
    Bytes b(offset + stride * std::size_t(std::abs(shape.height)), 0);
    b[0] = 'B';
    b[1] = 'M';
    PutLe32(b, 2, std::uint32_t(b.size()));
    PutLe32(b, 10, std::uint32_t(offset));
    PutLe32(b, 14, std::uint32_t(shape.infoSize));
    if (shape.infoSize == 12) {
        PutLe16(b, 18, std::uint32_t(shape.width));
        PutLe16(b, 20, std::uint32_t(shape.height));
        PutLe16(b, 22, 1);
        PutLe16(b, 24, std::uint32_t(shape.bits));
    } else {
        PutLe32(b, 18, std::uint32_t(shape.width));
        PutLe32(b, 22, std::uint32_t(shape.height));
        PutLe16(b, 26, 1);
        PutLe16(b, 28, std::uint32_t(shape.bits));
        PutLe32(b, 30, std::uint32_t(shape.compression));
        PutLe32(b, 46, shape.coloursUsed);
    }
    std::copy(shape.table.begin(), shape.table.end(), b.begin() + 14 + shape.infoSize);
    const std::size_t rowBytes = std::size_t(shape.width * shape.bits + 7) / 8;
    for (std::size_t row = 0; row < std::size_t(std::abs(shape.height)); ++row)
        for (std::size_t i = 0; i < rowBytes; ++i)
            b[offset + row * stride + i] = shape.bits >= 16 ? 0xFF : shape.bits == 8 ? 1 : 0x40; // 1-bit: 0, then 1
    return b;
}

// A bottom-up run-length picture (RLE8 at 8 bits, RLE4 at 4) with a palette
// of green (index 0) and red, whose pixels are `stream`.
inline Bytes RunLengthBitmap(int width, int height, int bits, const Bytes& stream)
{
    const Bytes header = Bitmap({40, width, 0, bits, bits == 8 ? 1 : 2, 2, {0, 0xFF, 0, 0, 0, 0, 0xFF, 0}, 0});
    // Sized once: GCC 12 at -O3 warns falsely of an insert that grows it.
    Bytes b(header.size() + stream.size());
    std::copy(header.begin(), header.end(), b.begin());
    std::copy(stream.begin(), stream.end(), b.begin() + std::ptrdiff_t(header.size()));
    PutLe32(b, 2, std::uint32_t(b.size()));
    PutLe32(b, 22, std::uint32_t(height));
    PutLe32(b, 34, std::uint32_t(stream.size()));
    return b;
}

} // namespace lumarek::testing
