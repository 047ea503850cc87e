#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Lumarek developers
# SPDX-License-Identifier: MIT
# Runs the benchmark as a listener would meet the program: the real window
# offscreen, its sound through a private PulseAudio server with a null sink,
# and that sink's monitor recorded to measure the heard beat.
#   bench/run.sh [--load N] [--ticks N] [--runs N] [--json FILE] ...
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$ROOT/tools/deps.sh"
need_packages "${BUILD_PACKAGES[@]}" pulseaudio pulseaudio-utils
configure_and_build "$ROOT/build" -DLUMAREK_BENCHMARK=ON >/dev/null

export XDG_RUNTIME_DIR=$(mktemp -d /tmp/lumarek-bench.XXXX)
chmod 700 "$XDG_RUNTIME_DIR"
pulseaudio --daemonize=yes --exit-idle-time=-1 --system=false -n \
    --load=module-native-protocol-unix --load="module-null-sink sink_name=null rate=44100" 2>/dev/null
pa_pid=$(cat "$XDG_RUNTIME_DIR/pulse/pid")
cleanup() { kill "$pa_pid" ${rec_pid:-} ${keep_pid:-} 2>/dev/null || true; rm -rf "$XDG_RUNTIME_DIR"; }
trap cleanup EXIT
for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done

# The monitor only yields data while something plays into the sink. At their
# default latency of 2 s, these two would have the sink work in 2 s blocks.
pacat --latency-msec=10 --raw -d null /dev/zero & keep_pid=$!
parec --latency-msec=10 -d null.monitor --raw --format=s16le --rate=44100 --channels=2 >"$XDG_RUNTIME_DIR/heard.raw" & rec_pid=$!

cd "$ROOT/data"
QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=pulseaudio \
    "$ROOT/build/bench/lumarek_bench" --data "$ROOT/data" --heard "$XDG_RUNTIME_DIR/heard.raw" "$@" 2>/dev/null
