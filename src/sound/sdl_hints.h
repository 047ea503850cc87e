// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

namespace lumarek {

// The hints SDL reads when it opens the sound device: call before.
void SetSdlHints();

} // namespace lumarek
