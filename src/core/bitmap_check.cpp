/*
 * Decides from the bytes in memory whether a BMP file has usable headers and, where its rows have
 * a fixed length, all of its pixel data. The header fields are read first, in the short or the
 * long layout, then checked for format and size limits, and only then used to work out where the
 * last row ends. That order matters: the arithmetic at the end relies on the ranges established
 * before it.
 */
#include "bitmap_check.h"

#include <cstdint>
#include <cstdlib>

namespace lumarek {

namespace {

std::uint32_t U16(const unsigned char* p) { return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8; }
std::uint32_t U32(const unsigned char* p) { return U16(p) | U16(p + 2) << 16; }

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

} // namespace

bool BitmapIsComplete(const unsigned char* data, std::size_t size)
{
    if (size < FileHeaderSize + 12 || data[0] != 'B' || data[1] != 'M')
        return false;
    const std::uint32_t pixelOffset = U32(data + 10);
    const unsigned char* info = data + FileHeaderSize;
    const std::uint32_t infoSize = U32(info);

    std::int64_t width = 0, height = 0;
    std::uint32_t planes = 0, bits = 0, compression = Rgb;
    if (infoSize == 12) { // OS/2 1.x
        width = U16(info + 4);
        height = U16(info + 6);
        planes = U16(info + 8);
        bits = U16(info + 10);
    } else if (infoSize >= 40 && infoSize <= 124 && FileHeaderSize + infoSize <= size) {
        // Read as signed, since a negative height marks rows stored top down and a negative width
        // has to be seen to be refused.
        width = std::int32_t(U32(info + 4));
        height = std::int32_t(U32(info + 8));
        planes = U16(info + 12);
        bits = U16(info + 14);
        compression = U32(info + 16);
    } else {
        return false;
    }

    const bool topDown = height < 0;
    // Height is already 64 bits wide here, so even -2147483648 has a positive counterpart.
    const std::int64_t rows = std::llabs(height);
    if (planes != 1 || !BitCountFits(bits, compression) || width <= 0 || rows == 0)
        return false;
    if (width > MaxSide || rows > MaxSide || width * rows > MaxPixels)
        return false;
    if (pixelOffset < FileHeaderSize + infoSize || pixelOffset >= size)
        return false;
    // Run-length rows have no fixed length, so the size sum below cannot apply to them; these
    // formats exist only bottom up.
    if (compression == Rle8 || compression == Rle4)
        return !topDown;

    // Rows are padded to 4 bytes: 3 pixels at 24 bits take 9 bytes with a stride of 12, so two
    // rows at offset 54 need 54 + 12 + 9 = 75 bytes.
    const std::int64_t rowBytes = (width * bits + 7) / 8;
    const std::int64_t stride = (rowBytes + 3) / 4 * 4;
    // Some writers leave out the padding of the last row.
    return std::int64_t(pixelOffset) + stride * (rows - 1) + rowBytes <= std::int64_t(size);
}

} // namespace lumarek
