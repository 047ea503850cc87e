#!/usr/bin/env bash
# Builds Lumarek and runs every test, headless.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$ROOT/tools/deps.sh"
need_packages "${BUILD_PACKAGES[@]}" desktop-file-utils
configure_and_build "$ROOT/build"
cd "$ROOT/build"
ctest --output-on-failure --parallel "$(nproc)" "$@"
