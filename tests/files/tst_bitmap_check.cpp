// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include <doctest/doctest.h>

#include "files/bitmap_check.h"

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

using Bytes = std::vector<unsigned char>;

void Put32(Bytes& b, std::size_t at, std::int32_t v)
{
    for (std::size_t i = 0; i < 4; ++i)
        b[at + i] = (unsigned char)((std::uint32_t(v) >> (8 * i)) & 0xFF);
}
void Put16(Bytes& b, std::size_t at, int v)
{
    b[at] = (unsigned char)(v & 0xFF);
    b[at + 1] = (unsigned char)((v >> 8) & 0xFF);
}
void Chop(Bytes& b, std::size_t n) { b.resize(b.size() - n); }

// A 3 x 2 picture, 24 bits a pixel, bottom-up: rows of 9 bytes padded to 12.
Bytes SmallBitmap()
{
    Bytes b(54 + 24, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, std::int32_t(b.size()));
    Put32(b, 10, 54);
    Put32(b, 14, 40);
    Put32(b, 18, 3);
    Put32(b, 22, 2);
    Put16(b, 26, 1);
    Put16(b, 28, 24);
    return b;
}

bool Complete(const Bytes& b) { return BitmapIsComplete(b.data(), b.size()); }

} // namespace

TEST_CASE("headers and size")
{
    struct Row {
        const char* name;
        std::function<void(Bytes&)> mutate;
        bool complete;
    };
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
        {"100000 square", [](Bytes& b) { Put32(b, 18, 100000); Put32(b, 22, 100000); }, false},
        {"most negative height", [](Bytes& b) { Put32(b, 22, INT32_MIN); }, false},
        {"bit count 7", [](Bytes& b) { Put16(b, 28, 7); }, false},
        {"two planes", [](Bytes& b) { Put16(b, 26, 2); }, false},
        {"pixels before the headers end", [](Bytes& b) { Put32(b, 10, 20); }, false},
        {"pixels past the end", [](Bytes& b) { Put32(b, 10, 5000); }, false},
        {"unknown header size", [](Bytes& b) { Put32(b, 14, 41); }, false},
        {"JPEG inside", [](Bytes& b) { Put32(b, 30, 4); }, false},
        {"RLE8 on 24 bits", [](Bytes& b) { Put32(b, 30, 1); }, false},
        {"RLE8 top-down", [](Bytes& b) { Put16(b, 28, 8); Put32(b, 30, 1); Put32(b, 22, -2); }, false},
    };
    for (const Row& row : rows) {
        CAPTURE(row.name);
        Bytes file = SmallBitmap();
        row.mutate(file);
        CHECK(Complete(file) == row.complete);
    }
}

TEST_CASE("the shipped lamp pictures are complete")
{
    const char* data = std::getenv("LUMAREK_DATA");
    REQUIRE(data != nullptr);
    for (const char* name : {"nesviti.bmp", "sviti.bmp"}) {
        CAPTURE(name);
        std::ifstream file(std::string(data) + "/" + name, std::ios::binary);
        REQUIRE(file.good());
        const Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        CHECK(Complete(bytes));
    }
}

namespace {

// A bottom-up run-length picture with a palette of green (index 0) and red.
Bytes RunLengthBitmap(int width, int height, int bits, const Bytes& stream)
{
    Bytes b;
    b.reserve(54 + 8 + stream.size()); // one allocation: GCC 12 sees a false bound in insert's reallocation
    b.resize(54 + 8, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 10, 54 + 8);
    Put32(b, 14, 40);
    Put32(b, 18, width);
    Put32(b, 22, height);
    Put16(b, 26, 1);
    Put16(b, 28, bits);
    Put32(b, 30, bits == 8 ? 1 : 2);
    Put32(b, 34, std::int32_t(stream.size()));
    Put32(b, 46, 2);
    b[54 + 1] = 0xFF;     // green
    b[54 + 4 + 2] = 0xFF; // red
    b.insert(b.end(), stream.begin(), stream.end());
    Put32(b, 2, std::int32_t(b.size()));
    return b;
}

std::uint32_t Field32(const Bytes& b, std::size_t at)
{
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16
        | std::uint32_t(b[at + 3]) << 24;
}

} // namespace

TEST_CASE("run-length pictures expand with index 0 wherever the stream sets nothing")
{
    struct Row {
        const char* name;
        int width, height, bits;
        Bytes stream;
        std::vector<std::string> rows; // bottom row first, one digit a pixel
    };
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
        const Bytes plain = ExpandRunLength(file.data(), file.size());
        REQUIRE(Complete(plain));
        const std::size_t stride = std::size_t(row.width + 3) / 4 * 4;
        REQUIRE(plain.size() == 54 + 8 + stride * std::size_t(row.height));
        CHECK(Field32(plain, 2) == plain.size());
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

TEST_CASE("only a complete run-length picture expands")
{
    CHECK(ExpandRunLength(SmallBitmap().data(), SmallBitmap().size()).empty());
    const Bytes noEnd = RunLengthBitmap(4, 3, 8, {2, 1});
    CHECK_FALSE(Complete(noEnd));
    CHECK(ExpandRunLength(noEnd.data(), noEnd.size()).empty());
    const Bytes pastTheRow = RunLengthBitmap(4, 3, 8, {5, 1, 0, 1});
    CHECK(ExpandRunLength(pastTheRow.data(), pastTheRow.size()).empty());
}
