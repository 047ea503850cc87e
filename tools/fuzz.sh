#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Lumarek developers
# SPDX-License-Identifier: MIT
# Builds the libFuzzer targets with clang and runs each for a bounded time
# (default 60 s), starting from the corpus in fuzz/corpus. A crash, a hang
# or a disagreement with the model fails the run.
#   tools/fuzz.sh [seconds]
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$ROOT/tools/deps.sh"
need_packages "${BUILD_PACKAGES[@]}" clang-14 libclang-rt-14-dev
seconds=${1:-60}
cmake --preset fuzz -S "$ROOT" >/dev/null
cmake --build "$ROOT/build-fuzz" --parallel "$(nproc)" --target fuzz_delay_number fuzz_bitmap fuzz_wav
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy
# Qt and the sound libraries keep caches for the whole run; leaks are the
# sanitizer build's and the soak test's business.
export ASAN_OPTIONS=detect_leaks=0
for target in delay_number bitmap wav; do
    mkdir -p "$work/$target"
    echo "== fuzz_$target for $seconds s"
    "$ROOT/build-fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -max_len=65536 -print_final_stats=1 "$work/$target" "$ROOT/fuzz/corpus/$target" 2>"$work/$target.log" \
        || { tail -50 "$work/$target.log"; echo "fuzz_$target failed"; exit 1; }
    grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$work/$target.log" | sed "s/^/  /"
done
echo "fuzzing passed"
