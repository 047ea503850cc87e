// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include <fstream>
#include <string>

namespace lumarek {

// A figure from /proc/self/status in kB ("VmRSS", "VmHWM"), or -1 where there
// is none. For the benchmark and the soak test.
inline long ProcessMemoryKb(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, key.size() + 1, key + ":") == 0)
            return std::stol(line.substr(key.size() + 1));
    return -1;
}

} // namespace lumarek
