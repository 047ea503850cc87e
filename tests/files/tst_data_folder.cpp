// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "files/data_folder.h"
#include "files/plain_picture.h"
#include "files/wave_check.h"

#include <doctest/doctest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;
using lumarek::DataFilePath;
using lumarek::FindDataFile;

namespace {

// A fresh folder with "here" (where the program is started) and
// "installed" (its data folder) in it, removed afterwards.
struct Folders {
    fs::path root, here, installed;
    Folders()
    {
        static std::mt19937 names{std::random_device{}()};
        root = fs::temp_directory_path() / ("lumarek-data-" + std::to_string(names()));
        REQUIRE(fs::create_directory(root));
        here = root / "here";
        installed = root / "installed";
        fs::create_directories(here);
        fs::create_directories(installed);
    }
    ~Folders() { fs::remove_all(root); }
    // "d:name" lays a folder, "l:name" a link to nothing, "z:name" a link
    // to /dev/zero, "f:name" a FIFO, else a file.
    void Lay(const fs::path& folder, const std::vector<std::string>& entries) const
    {
        for (const std::string& entry : entries) {
            const fs::path path = folder / entry.substr(entry.find(':') + 1);
            if (entry.starts_with("d:"))
                fs::create_directory(path);
            else if (entry.starts_with("l:"))
                fs::create_symlink(folder / "gone", path);
            else if (entry.starts_with("z:"))
                fs::create_symlink("/dev/zero", path);
#ifndef _WIN32
            else if (entry.starts_with("f:"))
                REQUIRE(::mkfifo(path.c_str(), 0600) == 0);
#endif
            else
                std::ofstream(path) << entry;
        }
    }
    static bool CanLayLinksAndFifos()
    {
#ifdef _WIN32
        return false; // needs a privilege most users lack
#else
        return true;
#endif
    }
    bool CaseSensitive() const
    {
        std::ofstream(root / "probe");
        return !fs::exists(root / "PROBE");
    }
};

// Leaves the process in `folder` for one test and returns afterwards.
struct InFolder {
    // Initialised before the constructor's body runs, so it holds the old folder and not the new
    // one.
    fs::path before = fs::current_path();
    explicit InFolder(const fs::path& folder) { fs::current_path(folder); }
    ~InFolder() { fs::current_path(before); }
};

} // namespace

TEST_CASE("a data file is looked for here first, then in the installed folder, in any letter case")
{
    struct Row {
        const char* name;
        std::vector<std::string> here, installed;
        std::string expected; // "here/NAME", "installed/NAME" or "" for found nowhere
        enum { Anywhere, CaseSensitive, LinksAndFifos } needs = Anywhere;
    };
    const std::vector<Row> rows{
        {"only here", {"sviti.bmp"}, {}, "here/sviti.bmp"},
        {"only installed", {}, {"sviti.bmp"}, "installed/sviti.bmp"},
        {"here wins over installed", {"sviti.bmp"}, {"sviti.bmp"}, "here/sviti.bmp"},
        {"upper case from Windows", {"SVITI.BMP"}, {}, "here/SVITI.BMP"},
        {"mixed case", {"Sviti.bmp"}, {}, "here/Sviti.bmp"},
        {"here in other case wins over installed", {"SVITI.BMP"}, {"sviti.bmp"}, "here/SVITI.BMP"},
        {"installed in other case", {}, {"Sviti.Bmp"}, "installed/Sviti.Bmp"},
        {"exact name before other case", {"SVITI.BMP", "sviti.bmp"}, {}, "here/sviti.bmp", Row::CaseSensitive},
        {"other cases in sorted order", {"Sviti.bmp", "SVITI.BMP"}, {}, "here/SVITI.BMP", Row::CaseSensitive},
        // What stands under the name is the user's: it is opened, and refused
        // if it is no file, never passed over for the installed one.
        {"a folder of that name", {"d:sviti.bmp"}, {"sviti.bmp"}, "here/sviti.bmp"},
        {"a folder in other case", {"d:SVITI.BMP"}, {"sviti.bmp"}, "here/SVITI.BMP"},
        {"a link to nothing", {"l:sviti.bmp"}, {"sviti.bmp"}, "here/sviti.bmp", Row::LinksAndFifos},
        {"a link to /dev/zero", {"z:sviti.bmp"}, {"sviti.bmp"}, "here/sviti.bmp", Row::LinksAndFifos},
        {"a FIFO", {"f:sviti.bmp"}, {"sviti.bmp"}, "here/sviti.bmp", Row::LinksAndFifos},
        {"a folder in the installed folder", {}, {"d:sviti.bmp"}, "installed/sviti.bmp"},
        {"similar names do not count", {"sviti.bmp.bak", "xsviti.bmp", "sviti"}, {"nesviti.bmp"}, ""},
        {"found nowhere", {}, {}, ""},
    };
    for (const Row& row : rows) {
        CAPTURE(std::string(row.name));
        Folders folders;
        if ((row.needs == Row::CaseSensitive && !folders.CaseSensitive())
            || (row.needs == Row::LinksAndFifos && !Folders::CanLayLinksAndFifos()))
            continue;
        folders.Lay(folders.here, row.here);
        folders.Lay(folders.installed, row.installed);
        fs::path expected = row.expected.empty() ? fs::path() : folders.root / row.expected;
        if (!expected.empty() && !folders.CaseSensitive()) // the system opens it by the name asked for
            expected.replace_filename("sviti.bmp");
        CHECK(FindDataFile("sviti.bmp", {folders.here, folders.installed}) == expected);
    }
}

TEST_CASE("what stands under a data file's name in the start folder is opened and refused, not replaced")
{
    struct Row {
        const char* name;
        std::string entry; // as Folders::Lay takes it, without the file's name
        bool needsLinksAndFifos;
    };
    const std::vector<Row> rows{
        {"a folder", "d:", false},
        {"a FIFO", "f:", true},
        {"a link to /dev/zero", "z:", true},
        {"a link to nothing", "l:", true},
    };
    for (const Row& row : rows) {
        CAPTURE(std::string(row.name));
        if (row.needsLinksAndFifos && !Folders::CanLayLinksAndFifos())
            continue;
        Folders folders;
        InFolder in(folders.here);
        // Copies in the installed folder, which must not stand in.
        folders.Lay(folders.installed, {"sviti.bmp", "start.wav"});
        folders.Lay(fs::path(), {row.entry + "sviti.bmp", row.entry + "start.wav"});
        const std::vector<fs::path> searched{fs::path(), folders.installed};
        const std::string picture = FindDataFile("sviti.bmp", searched).string();
        const std::string sound = FindDataFile("start.wav", searched).string();
        CHECK(picture == "sviti.bmp");
        CHECK(sound == "start.wav");
        CHECK_THROWS_WITH_AS(lumarek::PlainPictureFile(picture), "Cannot open file sviti.bmp", std::runtime_error);
        CHECK_THROWS_WITH_AS(lumarek::ReadSoundFile(sound), "Cannot open file start.wav", std::runtime_error);
    }
}

TEST_CASE("a missing installed folder is no error")
{
    Folders folders;
    CHECK(FindDataFile("start.wav", {folders.here, folders.root / "not-there"}).empty());
    // With no folders to search the answer is an empty path too.
    CHECK(FindDataFile("start.wav", {}).empty());
}

TEST_CASE("the program opens the file here by its own name, and names a file found nowhere as asked")
{
    Folders folders;
    folders.Lay(folders.here, {"START.WAV", "nesviti.bmp"});
    // Declared after the folders and so destroyed before them: the process has left the folder by
    // the time it is deleted.
    InFolder in(folders.here);
    // The bare name comes back, with no folder in front of it.
    CHECK(DataFilePath("nesviti.bmp") == "nesviti.bmp");
    if (folders.CaseSensitive())
        CHECK(DataFilePath("start.wav") == "START.WAV");
    // No data folder lies beside the test program, so the name comes back.
    CHECK(DataFilePath("sviti.bmp") == "sviti.bmp");
}

TEST_CASE("the installed data folder follows the program, not the current folder")
{
    Folders folders;
    const fs::path program = folders.root / "bin" / "lumarek";
    const std::vector<fs::path> searched = lumarek::DataFolders(program);
    REQUIRE(searched.size() >= 2);
    const fs::path installed = searched[1];
    CHECK(installed.is_absolute());
#ifdef _WIN32
    // Beside the program, as the zip lays them out.
    CHECK(installed == program.parent_path());
#else
    CHECK(installed.filename() == "lumarek");
    CHECK(installed.parent_path().parent_path() == program.parent_path().parent_path());
#endif
    InFolder in(folders.here);
    CHECK(lumarek::DataFolders(program) == searched);
}

#ifndef _WIN32
TEST_CASE("the program in its build folder falls back on the source tree's data, and no other program does")
{
    const char* built = std::getenv("LUMAREK_PROGRAM");
    const char* data = std::getenv("LUMAREK_DATA");
    REQUIRE_MESSAGE(built, "LUMAREK_PROGRAM names the program in the build folder");
    REQUIRE_MESSAGE(data, "LUMAREK_DATA names the source tree's data folder");
    const fs::path program = built;
    struct Row {
        const char* name;
        fs::path program;
        bool fallsBack;
    };
    Folders folders;
    const std::vector<Row> rows{
        {"the build folder's program", program, true},
        {"reached through another spelling of its folder", program.parent_path() / "." / program.filename(), true},
        {"a program in a folder below the build folder", program.parent_path() / "tests" / "lumarek", false},
        {"an installed program", folders.root / "bin" / "lumarek", false},
        {"no program path", fs::path(), false},
    };
    InFolder in(folders.here); // an empty folder, where the program is started
    for (const Row& row : rows) {
        CAPTURE(std::string(row.name));
        const std::vector<fs::path> searched = lumarek::DataFolders(row.program);
        REQUIRE(!searched.empty());
        CHECK(searched.front().empty()); // the current folder first
        const fs::path found = FindDataFile("sviti.bmp", searched);
        if (row.fallsBack)
            CHECK(fs::equivalent(found, fs::path(data) / "sviti.bmp"));
        else
            CHECK(found.empty());
    }
    // A file in the current folder still wins over the source tree's.
    folders.Lay(folders.here, {"SVITI.BMP"});
    CHECK(FindDataFile("sviti.bmp", lumarek::DataFolders(program)).filename()
          == (folders.CaseSensitive() ? "SVITI.BMP" : "sviti.bmp"));
    // And so does a folder of the name, for the open to refuse.
    folders.Lay(folders.here, {"d:start.wav"});
    CHECK(FindDataFile("start.wav", lumarek::DataFolders(program)) == fs::path("start.wav"));
}
#endif
