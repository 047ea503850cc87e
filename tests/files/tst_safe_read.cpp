// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include <doctest/doctest.h>

#include "files/safe_read.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#ifndef _WIN32
#include "support/fifo_unblocker.h"
#include <sys/stat.h>
#endif

using namespace lumarek;
namespace fs = std::filesystem;

namespace {

// A fresh folder for one test case, removed after it.
struct Folder {
    Folder() : path(fs::temp_directory_path() / ("lumarek-read-" + std::to_string(Next())))
    {
        fs::create_directories(path);
    }
    ~Folder() { fs::remove_all(path); }
    // Returns the full path of the file. The stream is a temporary that closes at the end of its
    // statement, so all bytes are written out before a caller opens the file. An earlier file of
    // the same name is overwritten.
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(path / name, std::ios::binary) << bytes;
        return (path / name).string();
    }
    // Clock ticks serve as the folder's name, which keeps apart folders made at different moments.
    static long long Next() { return std::chrono::steady_clock::now().time_since_epoch().count(); }
    fs::path path;
};

std::string Text(const FileBytes& file) { return std::string(file.bytes.begin(), file.bytes.end()); }

} // namespace

TEST_CASE("regular files are read whole up to the limit")
{
    const Folder folder;
    struct Row {
        const char* name;
        std::string bytes;
        std::size_t limit;
        ReadStatus status;
    };
    const std::string big(200000, 'x');
    for (const Row& row :
         {Row{"small", "BM and a little more", 1000, ReadStatus::Read}, Row{"empty", "", 1000, ReadStatus::Read},
          Row{"exactly the limit", "12345", 5, ReadStatus::Read},
          Row{"one byte over", "123456", 5, ReadStatus::TooLarge},
          Row{"larger than a read step", big, big.size(), ReadStatus::Read},
          Row{"far over", big, 1000, ReadStatus::TooLarge}}) {
        CAPTURE(row.name);
        const FileBytes file = ReadRegularFile(folder.Write("data.bin", row.bytes), row.limit);
        CHECK(file.status == row.status);
        // A file over the limit must come back with no bytes at all, not with the part that would
        // have fitted.
        CHECK(Text(file) == (row.status == ReadStatus::Read ? row.bytes : std::string()));
    }
}

TEST_CASE("anything but a regular file cannot be opened")
{
    const Folder folder;
    // A folder under the name of a sound file: the name exists, but there is nothing to read as a
    // file.
    fs::create_directory(folder.path / "start.wav");
    CHECK(ReadRegularFile((folder.path / "missing.bmp").string(), 1000).status == ReadStatus::CannotOpen);
    CHECK(ReadRegularFile((folder.path / "start.wav").string(), 1000).status == ReadStatus::CannotOpen);
#ifdef _WIN32
    // Windows takes these names as devices, whatever folder is current.
    CHECK(ReadRegularFile("NUL", 1000).status == ReadStatus::CannotOpen);
    CHECK(ReadRegularFile("CON", 1000).status == ReadStatus::CannotOpen);
#else
    // Devices claim a size of 0 and never end; a link to one is the device.
    for (const char* device : {"/dev/zero", "/dev/urandom", "/dev/null"}) {
        CAPTURE(device);
        CHECK(ReadRegularFile(device, 1 << 20).status == ReadStatus::CannotOpen);
        fs::create_symlink(device, folder.path / "sviti.bmp");
        CHECK(ReadRegularFile((folder.path / "sviti.bmp").string(), 1 << 20).status == ReadStatus::CannotOpen);
        // Removes the link and not the device behind it. Without this the next turn's
        // create_symlink would throw, as the name would be taken.
        fs::remove(folder.path / "sviti.bmp");
    }
    // A FIFO with no writer: opening it must not wait for one.
    const std::string fifo = (folder.path / "nesviti.bmp").string();
    REQUIRE(::mkfifo(fifo.c_str(), 0600) == 0);
    // Has to exist before the read starts and stay until after it. The status alone would not tell
    // whether the open had waited, so the unblocker is asked afterwards too.
    const FifoUnblocker unblocker(fifo);
    CHECK(ReadRegularFile(fifo, 1000).status == ReadStatus::CannotOpen);
    CHECK_FALSE(unblocker.Unblocked());
#endif
}

TEST_CASE("the text names the file") { CHECK(CannotOpenText("start.wav") == "Cannot open file start.wav"); }
