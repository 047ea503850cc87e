#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Lumarek developers
# SPDX-License-Identifier: MIT
# Builds the libFuzzer targets with clang and runs them side by side for a
# bounded time (default 60 s), starting from the corpus in fuzz/corpus. A
# crash, a hang or a disagreement with the model fails the run: the input
# that shows it is kept in fuzz/corpus/<target>/, so that every later run
# tries it first, and the run names the target. What the fuzzers find anew
# on the way stays in a temporary folder, removed at the end.
#   tools/fuzz.sh [seconds]
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$ROOT/tools/deps.sh"
need_packages "${BUILD_PACKAGES[@]}" clang-14 libclang-rt-14-dev
seconds=${1:-60}
targets=(delay_number bitmap bitmap_qt wav)
cmake --preset fuzz -S "$ROOT" >/dev/null
cmake --build "$ROOT/build-fuzz" --parallel "$(nproc)" --target "${targets[@]/#/fuzz_}" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen LUMAREK_SOUND_OUTPUT=null DBUS_SESSION_BUS_ADDRESS=disabled:

run() { # target
    local target=$1 corpus=${1%_qt} # Qt's decoding starts from the plain form's corpus
    mkdir -p "$work/$target"
    # Qt and the sound libraries keep caches for the whole run; leaks are the
    # sanitizer build's and the soak test's business. The libraries' own
    # chatter goes nowhere (-close_fd_mask); a sanitizer's report goes to
    # its own file.
    ASAN_OPTIONS=detect_leaks=0:log_path="$work/$target.report" \
    UBSAN_OPTIONS=print_stacktrace=1:log_path="$work/$target.report" \
    "$ROOT/build-fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -max_len=65536 -print_final_stats=1 -close_fd_mask=3 \
        -artifact_prefix="$ROOT/fuzz/corpus/$corpus/" \
        "$work/$target" "$ROOT/fuzz/corpus/$corpus" >"$work/$target.log" 2>&1
}

echo "== ${targets[*]} for $seconds s each, side by side"
declare -A pids
for target in "${targets[@]}"; do
    run "$target" &
    pids[$target]=$!
done
failed=()
for target in "${targets[@]}"; do
    if wait "${pids[$target]}"; then
        executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$target.log")
        peak=$(sed -n 's/^stat::peak_rss_mb: *//p' "$work/$target.log")
        echo "fuzz_$target: ${executions:-?} executions, peak RSS ${peak:-?} MB, no finding"
    else
        failed+=("fuzz_$target")
        echo "fuzz_$target FOUND A PROBLEM:"
        cat "$work/$target".report* 2>/dev/null | head -60 || true
        sed -n '/^==[0-9]*==/,$p' "$work/$target.log" | head -80
    fi
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzzing failed: ${failed[*]} (inputs kept in fuzz/corpus/<target>/)"
    exit 1
fi
echo "fuzzing passed"
