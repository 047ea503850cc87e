// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include <doctest/doctest.h>

#include "files/bitmap_check.h"
#include "support/file_bytes.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using namespace lumarek;

namespace {

using testing::Bitmap;
using testing::Bytes;
using testing::RunLengthBitmap;

// Builds bitmap files in memory, damages or reshapes them, and checks which ones count as complete
// and what their plain form looks like. The small helpers overwrite header fields at fixed offsets
// or cut bytes off the end, so a row of a table can state one deviation from a good file.
// Completeness is checked first, because the plain form is expected to be empty exactly where a
// picture is not complete. The later cases read the plain file back field by field and compare its
// table and pixels with the source.
void Put32(Bytes& b, std::size_t at, std::int32_t v) { testing::PutLe32(b, at, std::uint32_t(v)); }
void Put16(Bytes& b, std::size_t at, int v) { testing::PutLe16(b, at, std::uint32_t(v)); }
void Chop(Bytes& b, std::size_t n) { b.resize(b.size() - n); }

// A 3 x 2 picture, 24 bits a pixel, bottom-up: rows of 9 bytes padded to 12.
Bytes SmallBitmap() { return Bitmap({40, 3, 2, 24, 0, 0, {}, 0}); }

bool Complete(const Bytes& b) { return BitmapIsComplete(b.data(), b.size()); }

} // namespace

TEST_CASE("headers and size")
{
    struct Row {
        const char* name;
        std::function<void(Bytes&)> mutate;
        bool complete;
    };
    // The whole file is 14 + 40 + 2 * 12 = 78 bytes. Chopping 3 takes just the padding of the last
    // row, chopping 4 also takes a byte of its last pixel. The offsets written below are 10 for
    // the start of the pixels, 14 for the header size, 18 and 22 for width and height, 26 for the
    // planes, 28 for the bit count and 30 for the compression.
    const Row rows[] = {
        {"whole", [](Bytes&) {}, true},
        {"last row without padding", [](Bytes& b) { Chop(b, 3); }, true},
        {"one pixel byte short", [](Bytes& b) { Chop(b, 4); }, false},
        {"cut in half", [](Bytes& b) { Chop(b, 12); }, false},
        {"header only", [](Bytes& b) { b.resize(54); }, false},
        {"cut in the header", [](Bytes& b) { b.resize(30); }, false},
        {"empty", [](Bytes& b) { b.clear(); }, false},
        {"wrong magic", [](Bytes& b) { b[0] = 'P'; }, false},
        {"top-down", [](Bytes& b) { Put32(b, 22, -2); }, true},
        {"zero width", [](Bytes& b) { Put32(b, 18, 0); }, false},
        {"negative width", [](Bytes& b) { Put32(b, 18, -3); }, false},
        {"zero height", [](Bytes& b) { Put32(b, 22, 0); }, false},
        {"100000 square",
         [](Bytes& b) {
             // At 24 bits a pixel this asks for 300000 * 100000 = 30000000000 bytes, which does
             // not fit in 32 bits, so a size computed in that width would wrap and could look
             // small enough.
             Put32(b, 18, 100000);
             Put32(b, 22, 100000);
         },
         false},
        {"most negative height", [](Bytes& b) { Put32(b, 22, INT32_MIN); }, false},
        {"bit count 7", [](Bytes& b) { Put16(b, 28, 7); }, false},
        {"two planes", [](Bytes& b) { Put16(b, 26, 2); }, false},
        {"pixels before the headers end", [](Bytes& b) { Put32(b, 10, 20); }, false},
        {"pixels past the end", [](Bytes& b) { Put32(b, 10, 5000); }, false},
        {"unknown header size", [](Bytes& b) { Put32(b, 14, 41); }, false},
        {"JPEG inside", [](Bytes& b) { Put32(b, 30, 4); }, false},
        {"RLE8 on 24 bits", [](Bytes& b) { Put32(b, 30, 1); }, false},
        {"RLE8 top-down",
         [](Bytes& b) {
             Put16(b, 28, 8);
             Put32(b, 30, 1);
             Put32(b, 22, -2);
         },
         false},
    };
    for (const Row& row : rows) {
        CAPTURE(row.name);
        // Built anew for each row, so the damage of one row does not carry over into the next.
        Bytes file = SmallBitmap();
        row.mutate(file);
        CHECK(Complete(file) == row.complete);
    }
}

TEST_CASE("the shipped lamp pictures are complete")
{
    const char* data = std::getenv("LUMAREK_DATA");
    // Stops the case here when the variable is unset, since building a std::string from a null
    // pointer below is undefined.
    REQUIRE(data != nullptr);
    for (const char* name : {"nesviti.bmp", "sviti.bmp"}) {
        CAPTURE(name);
        std::ifstream file(std::string(data) + "/" + name, std::ios::binary);
        REQUIRE(file.good());
        // The extra parentheses around the first iterator keep this from being parsed as the
        // declaration of a function.
        const Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        CHECK(Complete(bytes));
    }
}

namespace {

std::uint32_t Field32(const Bytes& b, std::size_t at) { return testing::Le32At(b, at); }

} // namespace

TEST_CASE("run-length pictures expand with index 0 wherever the stream sets nothing")
{
    struct Row {
        const char* name;
        int width, height, bits;
        Bytes stream;
        std::vector<std::string> rows; // bottom row first, one digit a pixel
    };
    // A stream is made of byte pairs: a count and a value for a run, or 0 and a code, where 0 ends
    // the row, 1 ends the picture, 2 moves by the two bytes after it, and 3 or more announces that
    // many literal pixels. In "a move skips pixels" one pixel is set at x 0, the move by 2 and 1
    // goes from x 1 to x 3 in the next row, and the next run sets that pixel, giving "1000" and
    // "0001".
    const Row rows[] = {
        {"ends early", 4, 3, 8, {2, 1, 0, 1}, {"1100", "0000", "0000"}},
        {"ends at once", 4, 3, 8, {0, 1}, {"0000", "0000", "0000"}},
        {"whole", 2, 2, 8, {2, 1, 0, 0, 1, 0, 1, 1, 0, 1}, {"11", "01"}},
        {"a move skips pixels", 4, 3, 8, {1, 1, 0, 2, 2, 1, 1, 1, 0, 1}, {"1000", "0001", "0000"}},
        {"literal pixels, padded", 4, 2, 8, {0, 3, 1, 0, 1, 0, 0, 1}, {"1010", "0000"}},
        {"4 bits: a run alternates halves", 5, 2, 4, {3, 0x10, 0, 1}, {"10100", "00000"}},
        {"4 bits: literal pixels", 5, 2, 4, {0, 3, 0x01, 0x10, 0, 1}, {"01100", "00000"}},
    };
    for (const Row& row : rows) {
        CAPTURE(row.name);
        const Bytes file = RunLengthBitmap(row.width, row.height, row.bits, row.stream);
        REQUIRE(Complete(file));
        const Bytes plain = PlainBitmap(file.data(), file.size());
        REQUIRE(Complete(plain));
        // Rows are padded to a multiple of 4 bytes: a width of 5 takes 8 bytes, widths of 2 and 4
        // take 4.
        const std::size_t stride = std::size_t(row.width + 3) / 4 * 4;
        // 54 bytes of headers and 8 for two palette entries come before the pixels, so the 4 x 3
        // pictures come to 62 + 12 = 74 bytes. The exact size must hold before the loops below
        // index into the pixels.
        REQUIRE(plain.size() == 54 + 8 + stride * std::size_t(row.height));
        CHECK(Field32(plain, 2) == plain.size());
        // The 4-bit rows are widened as well, so one byte holds one pixel in every row of the
        // table, as the loop below relies on.
        CHECK(plain[28] == 8);
        CHECK(Field32(plain, 30) == 0); // no compression
        CHECK(Field32(plain, 46) == 2); // the same two palette entries
        CHECK(std::equal(file.begin() + 54, file.begin() + 62, plain.begin() + 54));
        for (int y = 0; y < row.height; ++y) {
            std::string got;
            for (int x = 0; x < row.width; ++x)
                got += char('0' + plain[54 + 8 + std::size_t(y) * stride + std::size_t(x)]);
            CHECK(got == row.rows[std::size_t(y)]);
        }
    }
}

TEST_CASE("only a complete picture has a plain form")
{
    CHECK_FALSE(PlainBitmap(SmallBitmap().data(), SmallBitmap().size()).empty());
    // One run and no end code after it: the missing end alone makes the stream incomplete,
    // although "ends early" above sets no more pixels than this.
    const Bytes noEnd = RunLengthBitmap(4, 3, 8, {2, 1});
    CHECK_FALSE(Complete(noEnd));
    CHECK(PlainBitmap(noEnd.data(), noEnd.size()).empty());
    // A run of 5 in a row 4 pixels wide is refused, not cut at the edge or carried into the next
    // row.
    const Bytes pastTheRow = RunLengthBitmap(4, 3, 8, {5, 1, 0, 1});
    CHECK(PlainBitmap(pastTheRow.data(), pastTheRow.size()).empty());
}

namespace {

Bytes Repeat(std::size_t count, const Bytes& entry)
{
    Bytes out;
    for (std::size_t i = 0; i < count; ++i)
        out.insert(out.end(), entry.begin(), entry.end());
    return out;
}

// A table entry takes four bytes, but three after the 12-byte OS/2 header. Both constants hold the
// same colour, so widening a Triple with a zero byte must give a Quad.
const Bytes Quad{0, 0, 0xFF, 0}, Triple{0, 0, 0xFF};
const Bytes Masks32{0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0}, Masks16{0, 0xF8, 0, 0, 0xE0, 7, 0, 0, 0x1F, 0, 0, 0};
// Built from Masks32, which has to stand above it: constants of one file are initialised in the
// order they are written.
const Bytes AlphaMasks32 = [] {
    Bytes m = Masks32;
    m.insert(m.end(), {0, 0, 0, 0xFF});
    return m;
}();

} // namespace

TEST_CASE("the colour table and the masks must fit before the pixels, as the system's reader reads them")
{
    // With no count given, a table needs one entry for each value a pixel can have: 256 at 8 bits,
    // 16 at 4 bits. A count given is taken at its word even where the pixels cannot use it, so 200
    // entries at 1 bit must all be there, yet 300 at 8 bits is satisfied by 256. After a 40-byte
    // header compression 3 needs three masks and 6 needs four; the longer headers hold the masks
    // themselves.
    const struct {
        const char* name;
        testing::BitmapShape shape;
        bool complete;
    } rows[] = {
        {"8-bit, 256 entries", {40, 2, 2, 8, 0, 0, Repeat(256, Quad)}, true},
        {"8-bit, 3 entries, none said used", {40, 2, 2, 8, 0, 0, Repeat(3, Quad)}, false},
        {"8-bit, 3 entries, 3 said used", {40, 2, 2, 8, 0, 3, Repeat(3, Quad)}, true},
        {"8-bit, 3 said used, 2 there", {40, 2, 2, 8, 0, 3, Repeat(2, Quad)}, false},
        {"8-bit, 3 said used, a gap before the pixels", {40, 2, 2, 8, 0, 3, Repeat(3, Quad), 10}, true},
        {"8-bit, 300 said used, 256 there", {40, 2, 2, 8, 0, 300, Repeat(256, Quad)}, true},
        {"1-bit, 200 said used, 2 there", {40, 2, 2, 1, 0, 200, Repeat(2, Quad)}, false},
        {"1-bit, 200 said used, all there", {40, 2, 2, 1, 0, 200, Repeat(200, Quad)}, true},
        {"4-bit, 16 entries", {40, 2, 2, 4, 0, 0, Repeat(16, Quad)}, true},
        {"4-bit, 15 entries", {40, 2, 2, 4, 0, 0, Repeat(15, Quad)}, false},
        {"32-bit masks after a 40-byte header", {40, 2, 2, 32, 3, 0, Masks32}, true},
        {"32-bit masks missing", {40, 2, 2, 32, 3, 0, {}}, false},
        {"16-bit masks missing", {40, 2, 2, 16, 3, 0, {}}, false},
        {"16-bit masks, one short", {40, 2, 2, 16, 3, 0, Bytes(Masks16.begin(), Masks16.end() - 4)}, false},
        {"16-bit masks", {40, 2, 2, 16, 3, 0, Masks16}, true},
        {"alpha masks, only three", {40, 2, 2, 32, 6, 0, Masks32}, false},
        {"alpha masks, all four", {40, 2, 2, 32, 6, 0, AlphaMasks32}, true},
        {"masks inside a 56-byte header", {56, 2, 2, 32, 6, 0, {}}, true},
        {"masks inside a V4 header", {108, 2, 2, 32, 3, 0, {}}, true},
        {"24-bit, no table", {40, 2, 2, 24, 0, 0, {}}, true},
        {"OS/2, 8-bit, 256 triples", {12, 2, 2, 8, 0, 0, Repeat(256, Triple)}, true},
        {"OS/2, 8-bit, 255 triples", {12, 2, 2, 8, 0, 0, Repeat(255, Triple)}, false},
        {"OS/2, 32768 rows", {12, 1, 32768, 24, 0, 0, {}}, true},
        {"OS/2, 32768 wide", {12, 32768, 1, 24, 0, 0, {}}, true},
        {"OS/2, 32769 rows", {12, 1, 32769, 24, 0, 0, {}}, false},
    };
    for (const auto& row : rows) {
        CAPTURE(row.name);
        const Bytes file = Bitmap(row.shape);
        CHECK(Complete(file) == row.complete);
        CHECK(PlainBitmap(file.data(), file.size()).empty() == !row.complete);
    }
}

TEST_CASE("the plain form: a 40-byte header, only the entries used, the masks without alpha, the same rows")
{
    // The last four members are what the plain file must say, not what the source says. With 200
    // entries said used at 1 bit, 2 are kept, since a pixel can name no more. Compression 6
    // becomes 3 as its fourth mask is dropped, and a count left at 0 for 8 bits is written out as
    // 256. A negative height stays negative, so the rows need no reordering.
    const struct {
        const char* name;
        testing::BitmapShape shape;
        std::int32_t height;
        std::uint32_t compression, coloursUsed;
        Bytes table;
    } rows[] = {
        {"8-bit, 3 used, with a gap", {40, 2, 2, 8, 0, 3, Repeat(3, Quad), 10}, 2, 0, 3, Repeat(3, Quad)},
        {"1-bit, 200 said used", {40, 2, 2, 1, 0, 200, Repeat(200, Quad)}, 2, 0, 2, Repeat(2, Quad)},
        {"8-bit top-down", {40, 2, -2, 8, 0, 0, Repeat(256, Quad)}, -2, 0, 256, Repeat(256, Quad)},
        {"V4 with an alpha mask", {108, 2, 2, 32, 3, 0, {}}, 2, 3, 0, Bytes(12, 0)},
        {"alpha bit fields", {40, 2, 2, 32, 6, 0, AlphaMasks32}, 2, 3, 0, Masks32},
        {"OS/2, 32768 rows", {12, 1, 32768, 24, 0, 0, {}}, 32768, 0, 0, {}},
        {"OS/2, 8-bit", {12, 2, 2, 8, 0, 0, Repeat(256, Triple)}, 2, 0, 256, Repeat(256, Quad)},
    };
    for (const auto& row : rows) {
        CAPTURE(row.name);
        Bytes file = Bitmap(row.shape);
        // The masks start 40 bytes into the header, which itself follows the 14-byte file header.
        // They are written here because the shape's table lies after the header, not in it.
        if (row.shape.infoSize == 108) { // the masks inside the header, alpha included
            const Bytes masks = {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0xFF};
            std::copy(masks.begin(), masks.end(), file.begin() + 14 + 40);
        }
        const Bytes plain = PlainBitmap(file.data(), file.size());
        REQUIRE(!plain.empty());
        CHECK(Field32(plain, 14) == 40);
        CHECK(std::int32_t(Field32(plain, 18)) == row.shape.width);
        CHECK(std::int32_t(Field32(plain, 22)) == row.height);
        CHECK(Field32(plain, 30) == row.compression);
        CHECK(Field32(plain, 46) == row.coloursUsed);
        // The zeros in the V4 row's table are not used: the masks just written into the header,
        // without the alpha one, are expected in their place.
        const Bytes table = row.shape.infoSize == 108 ? Masks32 : row.table;
        const std::size_t offset = Field32(plain, 10);
        // The pixels follow the table directly, so a gap in the source disappears: three used
        // entries put them at 54 + 12 = 66, and 256 OS/2 triples, widened to four bytes each, at
        // 54 + 1024 = 1078.
        REQUIRE(offset == 54 + table.size());
        CHECK(std::equal(table.begin(), table.end(), plain.begin() + 54));
        // The rows as they were, the padding of each included.
        const std::size_t pixels = Field32(file, 10);
        // Equal lengths are required first, because std::equal below is given no end for the
        // source and would read past it if the plain file held more.
        REQUIRE(plain.size() - offset == file.size() - pixels);
        CHECK(std::equal(plain.begin() + std::ptrdiff_t(offset), plain.end(), file.begin() + std::ptrdiff_t(pixels)));
        // The result must pass the same check as its source, so it can be handed on like any other
        // picture.
        CHECK(Complete(plain));
    }
}
