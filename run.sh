#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Lumarek developers
# SPDX-License-Identifier: MIT
# Builds Lumarek and starts it from data/, where its pictures and sound are.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$ROOT/tools/deps.sh"
need_packages "${BUILD_PACKAGES[@]}"
# The program alone: no tests, no benchmark.
configure_and_build "$ROOT/build" -DBUILD_TESTING=OFF -- lumarek
cd "$ROOT/data"
exec "$ROOT/build/lumarek"
