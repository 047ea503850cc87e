#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Lumarek developers
# SPDX-License-Identifier: MIT
# Builds the Windows zip on Debian 12, cross-compiled with MinGW-w64:
#   tools/windows-package.sh           build-windows/lumarek-<version>-windows-x64.zip
#   tools/windows-package.sh --test    the tests under Wine first, then the zip
# Further arguments after --test go to ctest. Missing packages are installed
# when run as root; otherwise it names the one command to run.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$ROOT/tools/deps.sh"
testing=OFF
if [ "${1:-}" = "--test" ]; then
    shift
    testing=ON
    need_packages "${WINDOWS_BUILD_PACKAGES[@]}" "${WINDOWS_TEST_PACKAGES[@]}"
    # The system's texts are also checked in Czech, which Wine speaks where
    # the host has the locale.
    if [ "$(id -u)" -eq 0 ] && ! locale -a 2>/dev/null | grep -qix 'cs_CZ\.utf-\?8'; then
        localedef -i cs_CZ -f UTF-8 cs_CZ.UTF-8
    fi
else
    need_packages "${WINDOWS_BUILD_PACKAGES[@]}"
fi
dir=$ROOT/build-windows
# With the tests, the benchmark of bench/run-windows.sh is built too, so that
# it keeps building; it is not in the zip.
cmake --preset windows -S "$ROOT" -DBUILD_TESTING=$testing -DLUMAREK_BENCHMARK=$testing >/dev/null
cmake --build "$dir" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
cd "$dir"
if [ $testing = ON ]; then
    # Wine's tests share one private display and sound server, which the
    # test session's own fixtures start and stop.
    status=0
    ctest --output-on-failure --parallel "${CTEST_PARALLEL_LEVEL:-$(nproc)}" "$@" || status=$?
    grep -h '^skipped: ' Testing/Temporary/LastTest.log 2>/dev/null || true
    [ $status -eq 0 ] || exit $status
fi
rm -f lumarek-*-windows-x64.zip
cpack -G ZIP >/dev/null
zip=$(ls "$dir"/lumarek-*-windows-x64.zip)
# One file: only the system's own DLLs are imported.
dlls=$(x86_64-w64-mingw32-objdump -p lumarek.exe | sed -n 's/.*DLL Name: //p' | tr '[:upper:]' '[:lower:]' | sort)
foreign=$(grep -vxE 'comctl32\.dll|gdi32\.dll|kernel32\.dll|msvcrt\.dll|ole32\.dll|user32\.dll|winmm\.dll|advapi32\.dll|shell32\.dll|avrt\.dll' <<<"$dlls" || true)
[ -z "$foreign" ] || { echo "lumarek.exe needs DLLs that Windows does not have: $foreign" >&2; exit 1; }
# What a user unzips: one folder with the program, its three data files, the
# README and the licences side by side.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' CMakeCache.txt)
top=lumarek-$version
members=$(cmake -E tar tf "$zip" | LC_ALL=C sort | tr '\n' ' ')
[ "$members" = "$top/ $top/LICENSE.txt $top/README.txt $top/THIRD-PARTY-NOTICES.txt $top/lumarek.exe $top/nesviti.bmp $top/start.wav $top/sviti.bmp " ] ||
    { echo "the zip holds: $members" >&2; exit 1; }
# The README as Windows' own tools read it: a UTF-8 byte-order mark, and
# every line ended by CR LF.
unzipped=$(mktemp -d)
trap 'rm -rf "$unzipped"' EXIT
(cd "$unzipped" && cmake -E tar xf "$zip")
for text in README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt; do
    file=$unzipped/$top/$text
    [ "$(head -c 3 "$file" | od -An -tx1 | tr -d ' ')" = efbbbf ] || { echo "$text has no byte-order mark" >&2; exit 1; }
    lines=$(wc -l <"$file")
    crlf=$(grep -c $'\r$' "$file" || true)
    [ "$lines" -gt 0 ] && [ "$crlf" = "$lines" ] && [ "$(tail -c 2 "$file" | od -An -tx1 | tr -d ' ')" = 0d0a ] ||
        { echo "$text: $crlf of $lines lines end in CR LF" >&2; exit 1; }
    echo "$text: a byte-order mark, $lines lines, each ended by CR LF"
done
# The licences of what is linked in, each named.
for licence in "Permission is hereby granted" "mingw-w64-libraries/winpthreads" "GCC RUNTIME LIBRARY EXCEPTION"; do
    # Not through a pipe: grep -q ends at the first match, and under pipefail
    # the writer's SIGPIPE would fail the check.
    grep -q "$licence" "$unzipped/$top/LICENSE.txt" "$unzipped/$top/THIRD-PARTY-NOTICES.txt" ||
        { echo "the zip's licences lack \"$licence\"" >&2; exit 1; }
done
echo "built $zip: $members"
