// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "data_folder.h"

#include <algorithm>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#ifndef LUMAREK_DATA_FROM_PROGRAM
// Resolves a data file's name to a path by trying an ordered list of folders, the working
// directory first. The other candidates derive from the running executable's location, which is
// asked of the system again on each DataFilePath call, so nothing is cached or shared. File system
// errors are taken through error codes and end up as "not found" rather than as exceptions.
#define LUMAREK_DATA_FROM_PROGRAM "../share/lumarek"
#endif
// Where the program is built, and the data folder of its sources.
#ifndef LUMAREK_BUILD_FOLDER
#define LUMAREK_BUILD_FOLDER ""
#endif
#ifndef LUMAREK_SOURCE_DATA
#define LUMAREK_SOURCE_DATA ""
#endif

namespace fs = std::filesystem;

namespace lumarek {

namespace {

// Folds only A to Z, whatever the locale; the bytes of a non-ASCII UTF-8 letter must match
// exactly.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool SameIgnoringCase(const std::string& a, const std::string& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

// Whatever stands under the name, a folder, a FIFO or a link to nothing
// included: the user put it there, so it is opened, and refused with a box
// if it is no file, rather than passed over for a later folder's.
bool Stands(const fs::path& path)
{
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

fs::path FindInFolder(const std::string& name, const fs::path& folder)
{
    if (Stands(folder / name))
        return folder / name;
    std::vector<std::string> others;
    std::error_code error;
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::string entry = it->path().filename().string();
        if (SameIgnoringCase(entry, name))
            others.push_back(entry);
    }
    if (others.empty())
        return {};
    return folder / *std::min_element(others.begin(), others.end());
}

fs::path ProgramPath()
{
#ifdef _WIN32
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
        if (length == 0)
            return {};
        // A return equal to the buffer's size means the path was cut off, so only a shorter length
        // is accepted; otherwise the buffer doubles and the call is repeated.
        if (length < buffer.size())
            return fs::path(buffer.substr(0, length));
        buffer.resize(buffer.size() * 2);
    }
#else
    std::error_code error;
    fs::path path = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : path;
#endif
}

std::string Utf8(const fs::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace

fs::path FindDataFile(const std::string& name, const std::vector<fs::path>& folders)
{
    for (const fs::path& folder : folders)
        if (fs::path found = FindInFolder(name, folder); !found.empty())
            return found;
    return {};
}

namespace {

fs::path InstalledDataFolderOf(const fs::path& program)
{
    if (program.empty())
        return {};
    // Worked out on the text alone, without touching the disk: /opt/x/bin/app with
    // ../share/lumarek gives /opt/x/share/lumarek.
    const fs::path folder = (program.parent_path() / LUMAREK_DATA_FROM_PROGRAM).lexically_normal();
    // The program's own folder (".") comes back with a separator at its end.
    return folder.has_filename() ? folder : folder.parent_path();
}

bool InBuildFolder(const fs::path& program)
{
    std::error_code error;
    // Compares the folders themselves, not their spelling, so a path through a link still matches;
    // an error counts as no match.
    return !program.empty() && *LUMAREK_BUILD_FOLDER
        && fs::equivalent(program.parent_path(), fs::path(u8"" LUMAREK_BUILD_FOLDER), error);
}

} // namespace

std::vector<fs::path> DataFolders(const fs::path& program)
{
    std::vector<fs::path> folders{fs::path()};
    if (fs::path installed = InstalledDataFolderOf(program); !installed.empty())
        folders.push_back(installed);
    if (InBuildFolder(program))
        folders.push_back(fs::path(u8"" LUMAREK_SOURCE_DATA));
    return folders;
}

std::string DataFilePath(const std::string& name)
{
    const fs::path found = FindDataFile(name, DataFolders(ProgramPath()));
    return found.empty() ? name : Utf8(found);
}

} // namespace lumarek
