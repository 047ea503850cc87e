// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

// The matrix of good and broken files that tools/make-test-files.py draws,
// as both windows' tests read it: plain C++, for Linux and Windows alike.

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace lumarek::testing {

// A pixel a picture must show, x and y from its top-left corner.
struct Probe {
    int x = 0, y = 0;
    std::uint32_t rgb = 0; // 0xRRGGBB
};

struct TestFile {
    std::string name, kind, note;
    bool valid = false;
    std::vector<Probe> pixels;
};

inline std::string TestFilesFolder()
{
    const char* folder = std::getenv("LUMAREK_TEST_FILES");
    return folder ? folder : "";
}

// "x,y=rrggbb x,y=rrggbb ..."
inline std::vector<Probe> ParseProbes(const std::string& text)
{
    std::vector<Probe> probes;
    std::istringstream words(text);
    std::string word;
    while (words >> word) {
        Probe probe;
        char comma = 0, equals = 0;
        std::istringstream fields(word);
        if (fields >> probe.x >> comma >> probe.y >> equals >> std::hex >> probe.rgb && comma == ',' && equals == '=')
            probes.push_back(probe);
    }
    return probes;
}

// The lines of one of the script's tab-separated lists, each split.
inline std::vector<std::vector<std::string>> TabSeparated(const std::string& path)
{
    std::vector<std::vector<std::string>> rows;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        std::vector<std::string> fields;
        std::istringstream columns(line);
        for (std::string field; std::getline(columns, field, '\t');)
            fields.push_back(field);
        rows.push_back(fields);
    }
    return rows;
}

// The files of one kind ("bmp", "wav"), in the order the script wrote them.
inline std::vector<TestFile> TestFiles(const std::string& kind)
{
    std::vector<TestFile> files;
    for (std::vector<std::string> fields : TabSeparated(TestFilesFolder() + "/manifest.tsv")) {
        if (fields.size() < 3 || fields[1] != kind)
            continue;
        fields.resize(5);
        files.push_back({fields[0], fields[1], fields[3], fields[2] == "ok", ParseProbes(fields[4])});
    }
    return files;
}

// Whether a colour is the expected one, within what 5-bit channels lose.
inline bool CloseTo(std::uint32_t rgb, std::uint32_t expected)
{
    for (int shift : {0, 8, 16}) {
        const int got = int(rgb >> shift & 0xFF), want = int(expected >> shift & 0xFF);
        if (got - want > 8 || want - got > 8)
            return false;
    }
    return true;
}

} // namespace lumarek::testing
