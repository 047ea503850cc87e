// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

// min / median / p99 / max of a set of samples.
struct Summary {
    double min = NAN, median = NAN, p99 = NAN, max = NAN;
    int count = 0;
};

inline Summary Summarise(std::vector<double> v)
{
    Summary s;
    s.count = int(v.size());
    if (v.empty())
        return s;
    std::sort(v.begin(), v.end());
    const auto at = [&](double q) { return v[std::size_t(std::lround(q * double(v.size() - 1)))]; };
    s.min = v.front();
    s.median = at(0.5);
    s.p99 = at(0.99);
    s.max = v.back();
    return s;
}
