// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

// The check that stands between a WAV file and a decoder's allocations: the
// one walk of its chunks, what it refuses before anything is allocated, and
// the texts it gives.

#include <doctest/doctest.h>

#include "files/wave_check.h"
#include "support/file_bytes.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace lumarek;
namespace fs = std::filesystem;

namespace {

using testing::Bytes;
using testing::Cat;
using testing::Chunk;
using testing::Le32;
using testing::Text;

// 16-bit mono at `rate`.
Bytes Format(std::uint32_t rate) { return testing::WaveFormat(1, 1, rate, 16, 2); }

// The chunks, already one after the other, under a RIFF header.
Bytes Riff(const Bytes& chunks) { return testing::Riff({chunks}); }

// An empty text means that nothing was found wrong; otherwise it is the message for the user.
std::string Problem(const Bytes& file) { return WaveProblem(file.data(), file.size()); }

} // namespace

TEST_CASE("the walk finds the first format and data chunks, with or without the RIFF header")
{
    const Bytes samples(400, 0x11);
    // The LIST body is 7 bytes long, and RIFF pads odd chunks to an even length, so a walk that
    // ignored the padding would miss the format chunk behind it. The second format stands after
    // the data with a rate of 8 Hz, which would be refused if it were the one that counted.
    const Bytes chunks = Cat({Chunk("LIST", Text("INFOodd")), Chunk("fmt ", Format(44100)), Chunk("data", samples),
                              Chunk("fmt ", Format(8))});
    struct Case {
        const char* name;
        Bytes file;
        bool wave, riff;
    };
    const Case cases[] = {
        {"RIFF", Riff(chunks), true, true},
        {"no RIFF header", Cat({Text("WAVE"), chunks}), true, false},
        {"RIFF of another kind", Cat({Text("RIFF"), Le32(4), Text("AVI "), chunks}), false, false},
        {"text", Text("This is not a sound file.\n"), false, false},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        const WaveChunks found = FindWaveChunks(c.file.data(), c.file.size());
        CHECK(found.wave == c.wave);
        CHECK(found.riff == c.riff);
        // For a file that is no WAVE the other fields are left unchecked.
        if (!c.wave)
            continue;
        REQUIRE(found.haveFormat);
        // Must hold before data[0] is read below.
        REQUIRE(found.haveData);
        CHECK(found.formatBytes == 16);
        CHECK(found.dataBytes == samples.size());
        CHECK(found.data[0] == 0x11);
        CHECK(found.cutChunk.empty());
        CHECK_FALSE(found.formatAfterData);
        CHECK(Problem(c.file).empty()); // the second format's 8 Hz is never read
    }
}

TEST_CASE("what follows a complete data chunk is never read")
{
    const Bytes wave = Riff(Cat({Chunk("fmt ", Format(22050)), Chunk("data", Bytes(1000, 0x20))}));
    Bytes id3 = Text("TAG");
    id3.resize(128, 0x41);
    // Each tail would trip a walk that went on: a tag of 128 bytes that is no chunk, zeros, a
    // chunk claiming 0x7fffffff bytes, and 3 bytes, too few for the 8 of a chunk's id and size.
    const Bytes tails[] = {id3, Bytes(4099, 0), Text("JUNK\xff\xff\xff\x7f"), Bytes(3, 0)};
    for (const Bytes& tail : tails) {
        CAPTURE(tail.size());
        const Bytes file = Cat({wave, tail});
        CHECK(Problem(file).empty());
        CHECK_NOTHROW(CheckSoundBytes(file.data(), file.size(), "start.wav"));
    }
}

TEST_CASE(
    "a data chunk that runs past the end is taken as far as the file holds it; any other is refused, its id printed "
    "whole")
{
    struct Case {
        const char* name;
        Bytes file;
        std::string text; // empty: taken, with `samples` bytes of samples
        std::size_t samples = 0;
    };
    const Bytes format = Chunk("fmt ", Format(44100));
    // The third argument of Chunk is the size written in the chunk, in place of the size of its
    // body. The sizes given for the data all have the top bit set, so they would be negative as
    // signed 32-bit numbers, and adding 8 to 0xFFFFFFFF in 32 bits would wrap to 7. The id with a
    // NUL is built with an explicit length, since a plain C string would end after the "d".
    const Case cases[] = {
        {"data of size 0xFFFFFFFF", Riff(Cat({format, Chunk("data", Bytes(10), 0xFFFFFFFFu)})), "", 10},
        {"data cut short", Riff(Cat({format, Chunk("data", Bytes(12), 0xFFFFFF00u)})), "", 12},
        {"data cut short, no RIFF header", Cat({Text("WAVE"), format, Chunk("data", Bytes(2), 0x80000000u)}), "", 2},
        {"fmt", Riff(Chunk("fmt ", Bytes(4), 16)), "WAVE fmt  chunk runs past the end of the file"},
        {"LIST before the data", Riff(Cat({format, Chunk("LIST", Bytes(4), 100), Chunk("data", Bytes(4))})),
         "WAVE LIST chunk runs past the end of the file"},
        {"a NUL in the id", Riff(Cat({format, Chunk(std::string("d\0ta", 4), Bytes(2), 1000)})),
         "WAVE d\\x00ta chunk runs past the end of the file"},
        {"sample bytes and a backslash", Riff(Cat({format, Cat({Bytes{0xff, 0x7f, '\\', 0x01}, Le32(999), Bytes(4)})})),
         "WAVE \\xff\\x7f\\x5c\\x01 chunk runs past the end of the file"},
    };
    for (const Case& c : cases) {
        CAPTURE(std::string(c.name));
        CHECK(Problem(c.file) == c.text);
        if (!c.text.empty()) {
            // The text has to reach the caller unchanged as the exception's message, with no file
            // name added.
            CHECK_THROWS_WITH_AS(CheckSoundBytes(c.file.data(), c.file.size(), "start.wav"), c.text.c_str(),
                                 std::runtime_error);
            continue;
        }
        CHECK_NOTHROW(CheckSoundBytes(c.file.data(), c.file.size(), "start.wav"));
        const WaveChunks found = FindWaveChunks(c.file.data(), c.file.size());
        REQUIRE(found.haveData);
        CHECK(found.dataCut);
        // The count is what the file really holds, not the size the chunk claims: 10 bytes where
        // 0xFFFFFFFF is written.
        CHECK(found.dataBytes == c.samples);
    }
}

TEST_CASE("rates no device plays and sounds too long for memory are refused before decoding")
{
    const auto withRate = [](std::uint32_t rate, std::size_t bytes) {
        return Riff(Cat({Chunk("fmt ", Format(rate)), Chunk("data", Bytes(bytes))}));
    };
    // The limits themselves are accepted: 999 is refused and 1000 taken, 768000 taken and 768001
    // refused.
    CHECK(Problem(withRate(8, 100)) == "Unsupported WAVE sample rate: 8 Hz");
    CHECK(Problem(withRate(999, 100)) == "Unsupported WAVE sample rate: 999 Hz");
    CHECK(Problem(withRate(768001, 100)).find("768001 Hz") != std::string::npos);
    CHECK(Problem(withRate(1000, 100)).empty());
    CHECK(Problem(withRate(768000, 100)).empty());
    // 1.6 million frames at 1000 Hz would be 282 MB at 44.1 kHz stereo.
    CHECK(Problem(withRate(1000, 3200000)) == "WAVE file too long to hold in memory");
    // 2800000 bytes are 1400000 frames of 2 bytes, or 1400 seconds. At 44.1 kHz stereo with 4
    // bytes a frame that is about 247 MB, which still passes, so the limit lies between this and
    // the row above.
    CHECK(Problem(withRate(1000, 2800000)).empty());
    CHECK_THROWS_WITH_AS(CheckSoundBytes(nullptr, 0, "start.wav"), "The sound start.wav is empty", std::runtime_error);
    CHECK(NoSamplesText("start.wav") == "The sound start.wav holds no samples");
}

TEST_CASE("the first format chunk counts, and one after the data is marked")
{
    const Bytes format = Chunk("fmt ", Format(44100)), data = Chunk("data", Bytes(8));
    // The data comes first here. The walk must go on past it to find the format, and report the
    // order in formatAfterData.
    const Bytes later = Riff(Cat({data, format}));
    const WaveChunks found = FindWaveChunks(later.data(), later.size());
    CHECK(found.formatAfterData);
    // The good format directly before the data does not rescue the file: the 8 Hz one comes first
    // and decides.
    const Bytes two = Riff(Cat({Chunk("fmt ", Format(8)), format, data}));
    CHECK(Problem(two) == "Unsupported WAVE sample rate: 8 Hz");
}

TEST_CASE("a sound file too large is refused by its size, before a byte of it is read")
{
    const fs::path path = fs::temp_directory_path()
        / ("lumarek-wave-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + ".wav");
    {
        // The inner block closes the stream before the file is resized by its path.
        std::ofstream file(path, std::ios::binary);
        file << "RIFF";
    }
    fs::resize_file(path, 300u * 1024 * 1024); // sparse: no disk, and reading it would take a while
    const auto began = std::chrono::steady_clock::now();
    std::string error;
    try {
        ReadSoundFile(path.string());
    } catch (const std::runtime_error& e) {
        error = e.what();
    }
    const auto took = std::chrono::steady_clock::now() - began;
    // Removed before the checks, and the last one depends on it: the same path must now fail as a
    // file that cannot be opened, no longer as one too large.
    fs::remove(path);
    CHECK(error == "WAVE file too long to hold in memory");
    // A bound on time, because the message alone would be the same if all 300 MB had been read
    // first.
    CHECK(took < std::chrono::milliseconds(100));
    CHECK_THROWS_WITH_AS(ReadSoundFile(path.string()), ("Cannot open file " + path.string()).c_str(),
                         std::runtime_error);
}

TEST_CASE("a chunk id is printed with every byte that is no printable character escaped")
{
    // The bytes sit at the edges of the printable range: 0x1f just below the space is escaped and
    // the space in "fmt " is kept, "~" is kept and 0x7f after it is escaped. The backslash is
    // printable but escaped too, so an escape in the text cannot be mistaken for bytes of the id.
    // The function gets a bare pointer and no length, so each id here is exactly four bytes, NULs
    // included.
    const struct {
        const char* id;
        std::string text;
    } ids[] = {{"fmt ", "fmt "},
               {"LIST", "LIST"},
               {"\0\0\0\0", "\\x00\\x00\\x00\\x00"},
               {"a\\b\x7f", "a\\x5cb\\x7f"},
               {"\x80\xe9\x1f~", "\\x80\\xe9\\x1f~"}};
    for (const auto& c : ids)
        CHECK(PrintedChunkId(reinterpret_cast<const unsigned char*>(c.id)) == c.text);
}
