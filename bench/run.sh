#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Lumarek developers
# SPDX-License-Identifier: MIT
# Runs the benchmark as a listener would meet the program: the real window
# offscreen, its sound through a private sound server with a null sink whose
# monitor is recorded to hear the beat. Two servers in turn, both through
# libpulse: PulseAudio, and PipeWire's pipewire-pulse, each also upset
# mid-countdown (the fault rows); or any of the rigs of tools/sound-server.sh
# with a delay of their own (tunnel-120, tunnel-250: a delay the server
# reports; loopback-250, pw-loopback-250: one nobody reports, given to the
# program as --sound-delay), recorded where they are heard. Prints every
# figure beside its target, a rig's its own.
#   bench/run.sh [--servers "pulseaudio pipewire-pulse"] [--startups N]
#                [--countdowns N] [--ticks N] [--load N] [--idle S] [--logs DIR]
#                [--report FILE]
# --logs keeps each run's log (every countdown's ticks and beeps) and
# recordings in DIR; --report writes the table, the machine and the servers'
# versions into FILE (docs/benchmark.md keeps the latest quiet run).
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$ROOT/tools/deps.sh"
. "$ROOT/bench/report.sh"

servers="pulseaudio pipewire-pulse"
given=
logs=
report=
args=()
while [ $# -gt 0 ]; do
    case $1 in
    --help | -h) sed -n '4,/^set /{/^set /d;s/^# \{0,1\}//;p}' "$0"; exit 0 ;;
    --servers) servers=$2; given=$2; shift 2 ;;
    --logs) logs=$2; shift 2 ;;
    --report) report=$(realpath -m "$2"); shift 2 ;;
    *) args+=("$1"); shift ;;
    esac
done
need_packages "${BUILD_PACKAGES[@]}" "${BENCHMARK_PACKAGES[@]}"
configure_and_build "$ROOT/build" -DLUMAREK_BENCHMARK=ON >/dev/null

if [ -n "$logs" ]; then
    mkdir -p "$logs"
    work=$(mktemp -d "$(cd "$logs" && pwd)/run.XXXX")
else
    work=$(mktemp -d /tmp/bench-lumarek.XXXX)
fi
chmod 700 "$work"
server=$ROOT/tools/sound-server.sh
cleanup() {
    for d in "$work"/*/; do [ -d "$d" ] && XDG_RUNTIME_DIR=$d "$server" end; done
    if [ -n "$logs" ]; then echo "Logs and recordings: $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
bench=$ROOT/build/bench/lumarek_bench
export QT_QPA_PLATFORM=offscreen
unset PULSE_SERVER PULSE_RUNTIME_PATH
cd "$ROOT/data"

report_start
echo "Lumarek benchmark on $(nproc) cores ($(uname -m)), $(date -u '+%Y-%m-%d %H:%M UTC')"
reports=()
for kind in $servers; do
    # The servers are upset mid-countdown too; a rig's targets are its own,
    # and a delay nobody reports is given to the program, as its user would.
    case $kind in
    pulseaudio) daemon=pulseaudio path=(--faults) ;;
    pipewire-pulse) daemon=pipewire path=(--faults) ;;
    tunnel-*) daemon=$kind path=(--path tunnel) ;;
    loopback-* | pw-loopback-*) daemon=$kind path=(--path loopback --sound-delay "${kind##*-}") ;;
    *) echo "unknown server: $kind" >&2; exit 2 ;;
    esac
    # Each in a runtime folder of its own, a fresh server each time.
    export XDG_RUNTIME_DIR=$work/$kind
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    reports+=("$kind=$work/$kind-startup.json,$work/$kind-sound.json")
    echo "== $kind ..."
    if ! "$server" start "$daemon" --suspend-idle; then
        echo "   the $daemon server did not start here; no figures through it"
        continue
    fi
    LUMAREK_BENCH_HEARD=$("$server" heard)
    export LUMAREK_BENCH_HEARD
    "$bench" startup --server "$server" --json "$work/$kind-startup.json" --work "$XDG_RUNTIME_DIR" "${args[@]}" \
        2>"$work/$kind-startup.log" || { echo "   the start-up run failed:"; tail -n 5 "$work/$kind-startup.log"; }
    "$bench" sound --server "$server" --json "$work/$kind-sound.json" --work "$XDG_RUNTIME_DIR" "${path[@]}" "${args[@]}" \
        2>"$work/$kind-sound.log" || { echo "   the sound run failed:"; tail -n 5 "$work/$kind-sound.log"; }
    "$server" end
    unset XDG_RUNTIME_DIR
done
echo
"$bench" print "${reports[@]}"
[ -z "$report" ] || report_write "$report" linux bench/run.sh "${given:+--servers \"$given\" }${args[*]}" \
    "pulseaudio pipewire wireplumber" -- \
    "$bench" print --markdown "${reports[@]}"
