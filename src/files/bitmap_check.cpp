// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "bitmap_check.h"

#include "little_endian.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>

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
// end with its end-of-picture mark. `plot(x, y, index)` gets every pixel the
// stream sets, y counted from the bottom row; the stream may leave pixels
// unset, by moving past them or by ending early.
template <typename Plot>
bool WalkRunLengthStream(const unsigned char* p, const unsigned char* end, std::int64_t width, std::int64_t rows,
                         bool fourBit, std::int64_t palette, Plot plot)
{
    std::int64_t x = 0, y = 0;
    const auto indicesFit = [&](unsigned byte, std::int64_t count) {
        if (!fourBit)
            return byte < palette;
        return (byte >> 4) < palette && (count < 2 || (byte & 0xF) < palette);
    };
    // The i-th pixel of a run or of literal bytes: 4-bit ones alternate the
    // high and the low half of their byte.
    const auto pixel = [fourBit](unsigned byte, std::int64_t i) {
        return fourBit ? (i % 2 ? byte & 0xF : byte >> 4) : byte;
    };
    while (end - p >= 2) {
        const unsigned count = p[0], value = p[1];
        p += 2;
        if (count > 0) { // a run
            if (x + count > width || y >= rows || !indicesFit(value, count))
                return false;
            for (unsigned i = 0; i < count; ++i)
                plot(x + i, y, pixel(value, i));
            x += count;
            continue;
        }
        switch (value) {
        case 0: // end of line
            x = 0;
            ++y;
            break;
        case 1: return true; // end of picture
        case 2:              // move
            if (end - p < 2)
                return false;
            x += p[0];
            y += p[1];
            p += 2;
            if (x > width || y > rows)
                return false;
            break;
        default: { // literal pixels, padded to 16 bits
            const std::int64_t bytes = fourBit ? (value + 1) / 2 : value;
            if (x + value > width || y >= rows || end - p < (bytes + 1) / 2 * 2)
                return false;
            for (std::int64_t i = 0; i < bytes; ++i)
                if (!indicesFit(p[i], fourBit && 2 * i + 1 == value ? 1 : 2))
                    return false;
            for (unsigned i = 0; i < value; ++i)
                plot(x + i, y, pixel(p[fourBit ? i / 2 : i], i));
            x += value;
            p += (bytes + 1) / 2 * 2;
        }
        }
    }
    return false;
}

struct Layout {
    std::uint32_t pixelOffset = 0, infoSize = 0, bits = 0, compression = Rgb;
    std::int64_t width = 0, rows = 0, palette = 0;
    bool topDown = false;
    bool RunLength() const { return compression == Rle8 || compression == Rle4; }
    bool Masks() const { return compression == BitFields || compression == AlphaBitFields; }
    bool Core() const { return infoSize == 12; }
};

// What the system's reader takes from between the info header and the
// pixels: the colour table (as many entries as biClrUsed says, up to 256, or
// all that the depth allows; three bytes each under an OS/2 1.x header) and
// the masks that a 40-byte header leaves out. A reader that meets the pixels
// before it is done reads them as colours, or reads pixels from past the
// end, so they must fit.
std::int64_t TableBytes(const Layout& layout, std::uint32_t coloursUsed)
{
    if (layout.Core())
        return layout.bits <= 8 ? (std::int64_t(1) << layout.bits) * 3 : 0;
    if (layout.bits <= 8)
        return std::min<std::int64_t>(coloursUsed == 0 ? std::int64_t(1) << layout.bits : coloursUsed, 256) * 4;
    const std::int64_t masks = layout.compression == BitFields ? 12 : layout.compression == AlphaBitFields ? 16 : 0;
    return std::max<std::int64_t>(0, masks - (std::int64_t(layout.infoSize) - 40));
}

// The headers, if they describe a picture this program takes.
std::optional<Layout> ReadLayout(const unsigned char* data, std::size_t size)
{
    if (size < FileHeaderSize + 12 || data[0] != 'B' || data[1] != 'M')
        return std::nullopt;
    Layout layout;
    layout.pixelOffset = U32(data + 10);
    const unsigned char* info = data + FileHeaderSize;
    layout.infoSize = U32(info);

    std::int64_t height = 0;
    std::uint32_t planes = 0, coloursUsed = 0;
    if (layout.infoSize == 12) { // OS/2 1.x: sizes are unsigned
        layout.width = U16(info + 4);
        height = U16(info + 6);
        planes = U16(info + 8);
        layout.bits = U16(info + 10);
    } else if (layout.infoSize >= 40 && layout.infoSize <= 124 && FileHeaderSize + layout.infoSize <= size) {
        layout.width = std::int32_t(U32(info + 4));
        height = std::int32_t(U32(info + 8));
        planes = U16(info + 12);
        layout.bits = U16(info + 14);
        layout.compression = U32(info + 16);
        coloursUsed = U32(info + 32);
    } else {
        return std::nullopt;
    }

    layout.topDown = height < 0;
    layout.rows = std::llabs(height);
    const std::int64_t width = layout.width, rows = layout.rows;
    if (planes != 1 || !BitCountFits(layout.bits, layout.compression) || width <= 0 || rows == 0)
        return std::nullopt;
    if (width > MaxSide || rows > MaxSide || width * rows > MaxPixels)
        return std::nullopt;
    if (layout.pixelOffset < FileHeaderSize + layout.infoSize + TableBytes(layout, coloursUsed)
        || layout.pixelOffset >= size)
        return std::nullopt;
    // Run-length pictures are stored bottom-up only.
    if (layout.RunLength() && layout.topDown)
        return std::nullopt;
    layout.palette = layout.bits <= 8 ? PaletteSize(layout.bits, coloursUsed) : 0;
    return layout;
}

template <typename Plot>
bool WalkRunLengthStream(const unsigned char* data, std::size_t size, const Layout& layout, Plot plot)
{
    return WalkRunLengthStream(data + layout.pixelOffset, data + size, layout.width, layout.rows,
                               layout.compression == Rle4, layout.palette, plot);
}

} // namespace

bool BitmapIsComplete(const unsigned char* data, std::size_t size)
{
    const std::optional<Layout> layout = ReadLayout(data, size);
    if (!layout)
        return false;
    if (layout->RunLength())
        return WalkRunLengthStream(data, size, *layout, [](std::int64_t, std::int64_t, unsigned) {});

    const std::int64_t rowBytes = (layout->width * layout->bits + 7) / 8;
    const std::int64_t stride = (rowBytes + 3) / 4 * 4;
    // Some writers leave out the padding of the last row.
    if (std::int64_t(layout->pixelOffset) + stride * (layout->rows - 1) + rowBytes > std::int64_t(size))
        return false;
    return layout->bits > 8
        || IndicesInPalette(data + layout->pixelOffset, layout->rows, layout->width, stride, layout->bits,
                            layout->palette);
}

std::vector<unsigned char> PlainBitmap(const unsigned char* data, std::size_t size)
{
    if (!BitmapIsComplete(data, size))
        return {};
    const Layout layout = *ReadLayout(data, size);
    const unsigned char* const info = data + FileHeaderSize;
    // Run-length pictures become one byte a pixel.
    const std::uint32_t bits = layout.RunLength() ? 8 : layout.bits;
    const std::int64_t rowBytes = (layout.width * bits + 7) / 8;
    const std::int64_t stride = (rowBytes + 3) / 4 * 4;
    const std::int64_t tableBytes = layout.Masks() ? 12 : layout.palette * 4;
    const std::uint32_t pixelOffset = FileHeaderSize + 40 + std::uint32_t(tableBytes);
    std::vector<unsigned char> plain(pixelOffset + std::size_t(stride * layout.rows), 0);

    unsigned char* const file = plain.data();
    file[0] = 'B';
    file[1] = 'M';
    Put32(file + 2, std::uint32_t(plain.size()));
    Put32(file + 10, pixelOffset);
    unsigned char* const header = file + FileHeaderSize;
    Put32(header, 40);
    Put32(header + 4, std::uint32_t(layout.width));
    Put32(header + 8, std::uint32_t(layout.topDown ? -layout.rows : layout.rows));
    Put16(header + 12, 1);
    Put16(header + 14, bits);
    // An alpha mask is left out: the system draws such pictures opaque.
    Put32(header + 16, layout.Masks() ? BitFields : Rgb);
    Put32(header + 20, std::uint32_t(stride * layout.rows));
    Put32(header + 32, std::uint32_t(layout.palette)); // 8 bits would otherwise mean 256 entries

    unsigned char* const table = header + 40;
    if (layout.Masks()) {
        // In the header from 52 bytes on, else right after it: the same place.
        std::copy(info + 40, info + 52, table);
    } else {
        const int entry = layout.Core() ? 3 : 4;
        for (std::int64_t i = 0; i < layout.palette; ++i)
            std::copy(info + layout.infoSize + i * entry, info + layout.infoSize + i * entry + 3, table + i * 4);
    }

    unsigned char* const pixels = file + pixelOffset;
    if (layout.RunLength()) {
        // What the stream leaves unset stays index 0.
        WalkRunLengthStream(data, size, layout, [&](std::int64_t x, std::int64_t y, unsigned index) {
            pixels[y * stride + x] = (unsigned char)index;
        });
    } else {
        const unsigned char* const source = data + layout.pixelOffset;
        for (std::int64_t y = 0; y < layout.rows; ++y)
            std::copy(source + y * stride, source + y * stride + rowBytes, pixels + y * stride);
    }
    return plain;
}

} // namespace lumarek
