// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace lumarek {

// Where a data file is found: in the first of the folders that holds it,
// under its own name or, on systems that tell case apart, under the same name
// in other letter case (a START.WAV copied from Windows). An exact name wins
// over one in other case; among several in other case the first in sorted
// order. Anything of that name counts, a folder or a link to nothing too,
// for the open to report. Returns an empty path when no folder has it.
std::filesystem::path FindDataFile(const std::string& name, const std::vector<std::filesystem::path>& folders);

// The folders a data file is looked for in, in order, by the program at
// `program`: the current one (an empty path), the installed data folder
// (worked out from where the program lies, so that an installed tree can be
// moved as a whole) and,
// for the program in the build folder it was built in, which has no
// installed data folder, the source tree's data folder.
std::vector<std::filesystem::path> DataFolders(const std::filesystem::path& program);

// What the program opens for a data file: the name as found in the first of
// its DataFolders, else the name itself, so that the error for a file found
// nowhere names it as before. UTF-8.
std::string DataFilePath(const std::string& name);

} // namespace lumarek
