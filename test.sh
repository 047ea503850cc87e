#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Lumarek developers
# SPDX-License-Identifier: MIT
# Builds Lumarek and runs every test, headless.
#   ./test.sh               the normal build, in build/
#   ./test.sh --sanitize    the same under AddressSanitizer and UBSan, in build-sanitize/
# Further arguments go to ctest (e.g. -R delay).
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$ROOT/tools/deps.sh"
need_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
want_packages "${OPTIONAL_TEST_PACKAGES[@]}"
dir=$ROOT/build
options=(-DBUILD_TESTING=ON -DLUMAREK_BENCHMARK=ON) # the benchmark is built so that it keeps building
if [ "${1:-}" = "--sanitize" ]; then
    shift
    dir=$ROOT/build-sanitize
    options+=(-DLUMAREK_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    export LSAN_OPTIONS=suppressions=$ROOT/tests/lsan.supp:print_suppressions=0
fi
# Where no session bus runs, libdbus forks to launch one; in the sanitizer
# build that child can block for good on the allocator's lock.
export DBUS_SESSION_BUS_ADDRESS=disabled:
configure_and_build "$dir" "${options[@]}"
cd "$dir"
status=0
ctest --output-on-failure --parallel "$(nproc)" "$@" || status=$?
# Why each skipped test was skipped.
grep -h '^skipped: ' Testing/Temporary/LastTest.log 2>/dev/null || true
exit $status
