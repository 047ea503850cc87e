// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "bitmap_check.h"

#include "little_endian.h"

#include <cstdint>
#include <cstdlib>

namespace lumarek {

namespace {

constexpr std::uint32_t FileHeaderSize = 14;
constexpr std::int64_t MaxSide = 32768;
constexpr std::int64_t MaxPixels = 32 * 1024 * 1024; // 128 MB at 32 bits a pixel

enum Compression : std::uint32_t { Rgb = 0, Rle8 = 1, Rle4 = 2, BitFields = 3, AlphaBitFields = 6 };

bool BitCountFits(std::uint32_t bits, std::uint32_t compression)
{
    switch (compression) {
    case Rgb: return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    case Rle8: return bits == 8;
    case Rle4: return bits == 4;
    case BitFields:
    case AlphaBitFields: return bits == 16 || bits == 32;
    default: return false;
    }
}

// Palette entries: what the header says is used, or all that the depth allows.
std::int64_t PaletteSize(std::uint32_t bits, std::uint32_t used)
{
    const std::int64_t full = std::int64_t(1) << bits;
    return used == 0 || used > full ? full : used;
}

// Every index of a palettised picture must name a palette entry; decoders
// show garbage or black for the others.
bool IndicesInPalette(const unsigned char* pixels, std::int64_t rows, std::int64_t width, std::int64_t stride,
                      std::uint32_t bits, std::int64_t palette)
{
    if (palette >= (std::int64_t(1) << bits))
        return true;
    const unsigned mask = (1u << bits) - 1;
    for (std::int64_t y = 0; y < rows; ++y) {
        const unsigned char* row = pixels + y * stride;
        for (std::int64_t x = 0; x < width; ++x) {
            const std::int64_t bit = x * bits;
            const unsigned index = (row[bit / 8] >> (8 - bits - bit % 8)) & mask;
            if (index >= palette)
                return false;
        }
    }
    return true;
}

// Walks a run-length stream: it must stay inside the picture and the file and
// end with its end-of-picture mark, or rows would be left unwritten.
bool RunLengthStreamIsSound(const unsigned char* p, const unsigned char* end, std::int64_t width, std::int64_t rows,
                            bool fourBit, std::int64_t palette)
{
    std::int64_t x = 0, y = 0;
    const auto indicesFit = [&](unsigned byte, std::int64_t count) {
        if (!fourBit)
            return byte < palette;
        return (byte >> 4) < palette && (count < 2 || (byte & 0xF) < palette);
    };
    while (end - p >= 2) {
        const unsigned count = p[0], value = p[1];
        p += 2;
        if (count > 0) { // a run
            if (x + count > width || y >= rows || !indicesFit(value, count))
                return false;
            x += count;
            continue;
        }
        switch (value) {
        case 0: x = 0; ++y; break;       // end of line
        case 1: return true;             // end of picture
        case 2:                          // move
            if (end - p < 2)
                return false;
            x += p[0];
            y += p[1];
            p += 2;
            if (x > width || y > rows)
                return false;
            break;
        default: {                       // literal pixels, padded to 16 bits
            const std::int64_t bytes = fourBit ? (value + 1) / 2 : value;
            if (x + value > width || y >= rows || end - p < (bytes + 1) / 2 * 2)
                return false;
            for (std::int64_t i = 0; i < bytes; ++i)
                if (!indicesFit(p[i], fourBit && 2 * i + 1 == value ? 1 : 2))
                    return false;
            x += value;
            p += (bytes + 1) / 2 * 2;
        }
        }
    }
    return false;
}

} // namespace

bool BitmapIsComplete(const unsigned char* data, std::size_t size)
{
    if (size < FileHeaderSize + 12 || data[0] != 'B' || data[1] != 'M')
        return false;
    const std::uint32_t pixelOffset = U32(data + 10);
    const unsigned char* info = data + FileHeaderSize;
    const std::uint32_t infoSize = U32(info);

    std::int64_t width = 0, height = 0;
    std::uint32_t planes = 0, bits = 0, compression = Rgb, coloursUsed = 0;
    if (infoSize == 12) { // OS/2 1.x
        width = U16(info + 4);
        height = U16(info + 6);
        planes = U16(info + 8);
        bits = U16(info + 10);
    } else if (infoSize >= 40 && infoSize <= 124 && FileHeaderSize + infoSize <= size) {
        width = std::int32_t(U32(info + 4));
        height = std::int32_t(U32(info + 8));
        planes = U16(info + 12);
        bits = U16(info + 14);
        compression = U32(info + 16);
        coloursUsed = U32(info + 32);
    } else {
        return false;
    }

    const bool topDown = height < 0;
    const std::int64_t rows = std::llabs(height);
    if (planes != 1 || !BitCountFits(bits, compression) || width <= 0 || rows == 0)
        return false;
    if (width > MaxSide || rows > MaxSide || width * rows > MaxPixels)
        return false;
    if (pixelOffset < FileHeaderSize + infoSize || pixelOffset >= size)
        return false;
    const std::int64_t palette = bits <= 8 ? PaletteSize(bits, coloursUsed) : 0;
    if (compression == Rle8 || compression == Rle4)
        return !topDown && RunLengthStreamIsSound(data + pixelOffset, data + size, width, rows, compression == Rle4, palette);

    const std::int64_t rowBytes = (width * bits + 7) / 8;
    const std::int64_t stride = (rowBytes + 3) / 4 * 4;
    // Some writers leave out the padding of the last row.
    if (std::int64_t(pixelOffset) + stride * (rows - 1) + rowBytes > std::int64_t(size))
        return false;
    return bits > 8 || IndicesInPalette(data + pixelOffset, rows, width, stride, bits, palette);
}

} // namespace lumarek
