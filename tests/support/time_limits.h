// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

namespace lumarek::testing {

// For limits on what a user waits for. A sanitizer build runs several times
// slower, and there such a limit only has to catch a wait without end.
#ifdef LUMAREK_SANITIZED
inline constexpr int TimeLimitScale = 4;
#else
inline constexpr int TimeLimitScale = 1;
#endif

} // namespace lumarek::testing
