// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#include "release_draw.h"

#include <chrono>

namespace lumarek {

std::uint32_t UtcTimeOfDayMs()
{
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<milliseconds>(system_clock::now().time_since_epoch());
    return std::uint32_t(sinceEpoch.count() % (24LL * 60 * 60 * 1000));
}

} // namespace lumarek
