// SPDX-FileCopyrightText: 2026 The Lumarek developers
// SPDX-License-Identifier: MIT

#pragma once

// The program's icon: title bar, task bar and Explorer.
#define IDI_LUMAREK 1
