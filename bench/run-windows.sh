#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Lumarek developers
# SPDX-License-Identifier: MIT
# The Windows build's benchmark under Wine: the real window on a private
# Xvfb, its sound through the system's shared-mode output to a private
# PulseAudio null sink. `lumarek_bench wine` (built for this machine) runs it
# and measures it as bench/run.sh measures the Linux build: start-up beside a
# bare window, the heard beat and tick -> heard from a recording of the sink
# against the same yardstick, a process stall, the idle and paused context
# switches, each beside its target; then the fault rows, as bench/run.sh
# runs them: the sound server upset mid-countdown, Stop and Pauza shortly
# before a beat. These are figures of Wine on this machine, not of Windows.
#   bench/run-windows.sh [--load N] [--ticks N] [--runs N] [--idle S] [--startups N] [--logs DIR]
#                        [--no-faults] [--report FILE]
# --load: busy threads a core for the loaded series (default 1); --logs keeps
# the log, the program's events and the recordings in DIR; --no-faults skips
# the fault rows (about 3 minutes); --report writes the table, the machine
# and the versions into FILE (as bench/run.sh does).
# LUMAREK_WIN_BENCH names a lumarek_win_bench.exe built elsewhere.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$ROOT/tools/deps.sh"
. "$ROOT/bench/report.sh"
need_packages "${BUILD_PACKAGES[@]}" "${WINDOWS_BUILD_PACKAGES[@]}" "${WINDOWS_TEST_PACKAGES[@]}" pulseaudio-utils

load=1 ticks=40 runs=2 idle=10 startups=10 logs= report= faults=(--faults)
sizes=() # as given, for the report
while [ $# -gt 0 ]; do
    case $1 in
    --help | -h) sed -n '4,/^set /{/^set /d;s/^# \{0,1\}//;p}' "$0"; exit 0 ;;
    --load) load=$2 ;;
    --ticks) ticks=$2 ;;
    --runs) runs=$2 ;;
    --idle) idle=$2 ;;
    --startups) startups=$2 ;;
    --logs) logs=$2; shift 2; continue ;;
    --no-faults) faults=(); sizes+=("$1"); shift; continue ;;
    --report) report=$(realpath -m "$2"); shift 2; continue ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
    esac
    sizes+=("$1" "$2")
    shift 2
done

bench=${LUMAREK_WIN_BENCH:-}
if [ -z "$bench" ]; then
    cmake -S "$ROOT" -B "$ROOT/build-windows-bench" --toolchain "$ROOT/cmake/mingw-w64-x86_64.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DLUMAREK_BENCHMARK=ON -DBUILD_TESTING=OFF >/dev/null
    cmake --build "$ROOT/build-windows-bench" --parallel "$(nproc)" --target lumarek_win_bench >/dev/null
    bench=$ROOT/build-windows-bench/bench/win/lumarek_win_bench.exe
fi
# What measures it runs here.
configure_and_build "$ROOT/build" -DLUMAREK_BENCHMARK=ON -- lumarek_bench >/dev/null
host=$ROOT/build/bench/lumarek_bench

if [ -n "$logs" ]; then
    mkdir -p "$logs"
    work=$(mktemp -d "$(cd "$logs" && pwd)/wine.XXXX")
else
    work=$(mktemp -d /tmp/lumarek-winbench.XXXX)
fi
server=$ROOT/tools/sound-server.sh
export XDG_RUNTIME_DIR=$work/xdg WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
cleanup() {
    WINEPREFIX=$work/prefix wineserver -k 2>/dev/null || true
    kill "${xvfb_pid:-}" 2>/dev/null || true
    "$server" end || true
    if [ -n "$logs" ]; then echo "Logs and recording: $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
DISPLAY= wineboot -i >/dev/null 2>&1
wineserver -w
# Xvfb names the display it took on the descriptor it is given.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 & xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=:$(head -n1 "$work/display")
# A running system: the server stays between the starts measured.
wineserver -p
"$server" start pulseaudio --suspend-idle
# The yardstick's stream is played into the same sink through libpulse.
unset PULSE_SERVER PULSE_RUNTIME_PATH

report_start
echo "Lumarek on Windows under Wine (Wine's figures, not Windows'), $(nproc) cores, $(date -u '+%Y-%m-%d %H:%M UTC')"
(cd "$ROOT/data" && "$host" wine --exe "$bench" --server "$server" --json "$work/wine.json" --work "$work" \
    --countdowns "$runs" --ticks "$ticks" --load "$((load * $(nproc)))" --idle "$idle" --startups "$startups" \
    "${faults[@]}") \
    2>"$work/wine.log" || { echo "the run failed:"; tail -n 5 "$work/wine.log"; }
"$host" print "wine=$work/wine.json"
[ -z "$report" ] || report_write "$report" windows bench/run-windows.sh "${sizes[*]}" "pulseaudio wine" -- \
    "$host" print --markdown "wine=$work/wine.json"
