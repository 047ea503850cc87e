#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Lumarek developers
# SPDX-License-Identifier: MIT
# Formats the C++ sources (src, tests, bench, fuzz) as .clang-format has it,
# with clang-format 14, Debian 12's: other versions break lines otherwise.
#   tools/format.sh           in place
#   tools/format.sh --check   changes nothing: names the files that differ and
#                             exits 1; 77 (skipped) without clang-format 14
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
check=false
if [ "${1:-}" = "--check" ]; then check=true; fi
version14() { [ -n "$1" ] && "$1" --version | grep -q ' version 14\.'; }
tool=$(command -v clang-format-14 || command -v clang-format || true)
if ! version14 "$tool"; then
    if $check; then
        echo "skipped: clang-format 14 is not installed (Debian package clang-format)"
        exit 77
    fi
    . "$ROOT/tools/deps.sh"
    need_packages clang-format
    tool=$(command -v clang-format-14)
fi
cd "$ROOT"
mapfile -d '' files < <(find src tests bench fuzz \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)
if ! $check; then
    printf '%s\0' "${files[@]}" | xargs -0 -n 16 -P "$(nproc)" "$tool" --style=file -i
    exit 0
fi
differ=$(printf '%s\0' "${files[@]}" |
    xargs -0 -n 1 -P "$(nproc)" sh -c '"$0" --style=file "$1" | cmp -s - "$1" || echo "$1"' "$tool" | sort)
if [ -n "$differ" ]; then
    echo "Not formatted as .clang-format has it (tools/format.sh formats them):"
    echo "$differ"
    exit 1
fi
echo "formatted: ${#files[@]} files"
