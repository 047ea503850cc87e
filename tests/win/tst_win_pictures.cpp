// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

// The lamp pictures as the Windows window makes them: the matrix of good and
// broken files, each refused with the usual text or drawn as the script drew
// it, the same table the Linux window's tests run.

#include "support/test_files.h"
#include "win/picture_bitmap.h"

#include <doctest/doctest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using lumarek::testing::Probe;
using lumarek::testing::TestFile;

namespace {

struct DeleteBitmap {
    void operator()(HBITMAP bitmap) const { DeleteObject(bitmap); }
};
using Bitmap = std::unique_ptr<std::remove_pointer_t<HBITMAP>, DeleteBitmap>;

// The picture's pixels as the window draws them, 0xRRGGBB, top row first.
std::vector<std::uint32_t> Pixels(HBITMAP picture, int& width, int& height)
{
    BITMAP size{};
    GetObjectW(picture, sizeof size, &size);
    width = size.bmWidth;
    height = size.bmHeight;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    std::vector<std::uint32_t> pixels(std::size_t(width) * std::size_t(height));
    const HDC screen = GetDC(nullptr);
    const int rows = GetDIBits(screen, picture, 0, UINT(height), pixels.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    if (rows != height)
        pixels.clear();
    for (std::uint32_t& pixel : pixels)
        pixel &= 0xFFFFFF; // the fourth byte is no alpha to the window's drawing
    return pixels;
}

} // namespace

TEST_CASE("each picture of the matrix is refused with the usual text or drawn as it was drawn")
{
    const std::vector<TestFile> files = lumarek::testing::TestFiles("bmp");
    REQUIRE(files.size() > 30);
    for (const TestFile& file : files) {
        CAPTURE(file.name);
        std::string error;
        Bitmap picture;
        try {
            picture.reset(LoadBitmapFile((lumarek::testing::TestFilesFolder() + "/" + file.name)));
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
        if (!file.valid) {
            CHECK(error == "Bitmap image is not valid");
            CHECK(!picture);
            continue;
        }
        REQUIRE(error.empty());
        REQUIRE(picture);
        int width = 0, height = 0;
        const std::vector<std::uint32_t> pixels = Pixels(picture.get(), width, height);
        REQUIRE(!pixels.empty());
        REQUIRE(file.pixels.size() >= 4);
        for (const Probe& probe : file.pixels) {
            CAPTURE(probe.x);
            CAPTURE(probe.y);
            REQUIRE(probe.x < width);
            REQUIRE(probe.y < height);
            const std::uint32_t got = pixels[std::size_t(probe.y) * std::size_t(width) + std::size_t(probe.x)];
            CAPTURE(got);
            CHECK(lumarek::testing::CloseTo(got, probe.rgb));
        }
    }
}
