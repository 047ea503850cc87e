#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Lumarek developers
# SPDX-License-Identifier: MIT
# Starts Lumarek from data/, where its pictures and sound are, after building
# it into build/ where a source is newer than the program. Silent but for a
# build that fails.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$ROOT/tools/deps.sh"
need_packages "${BUILD_PACKAGES[@]}"
dir=$ROOT/build program=$ROOT/build/lumarek
# What the program is built from; the rest of the tree (tests, bench, docs)
# does not change it.
changed() {
    [ -x "$program" ] || return 0
    [ -n "$(find "$ROOT/src" "$ROOT/cmake" "$ROOT/packaging" "$ROOT/resources" "$ROOT/CMakeLists.txt" \
        "$ROOT/CHANGELOG.md" -newer "$program" -print -quit)" ]
}
if changed; then
    echo "Building lumarek in build/ ..."
    log=$(mktemp)
    # A build folder test.sh made keeps its options: only the program is built.
    { [ -f "$dir/CMakeCache.txt" ] || cmake -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo; } >"$log" 2>&1 &&
        cmake --build "$dir" --parallel "$(nproc)" --target lumarek >>"$log" 2>&1 ||
        { cat "$log" >&2; rm -f "$log"; echo "The build failed; its output is above." >&2; exit 1; }
    rm -f "$log"
    # A build that changed nothing leaves the program's time as it was.
    touch "$program"
fi
cd "$ROOT/data"
exec "$program" "$@"
