#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Lumarek developers
# SPDX-License-Identifier: MIT
# The Windows build's benchmark under Wine: the real window on a private
# Xvfb, its Timer, and its sound through the system's shared-mode output to a
# private PulseAudio null sink, whose monitor is recorded to measure the heard
# beat; start-up to first paint beside a bare window with a label; the idle
# cost with the window open. These are figures of Wine on this machine, not
# of Windows.
#   bench/run-windows.sh [--load N] [--ticks N] [--runs N] [--idle S] [--startups N]
# LUMAREK_WIN_BENCH names a lumarek_win_bench.exe built elsewhere.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$ROOT/tools/deps.sh"
need_packages "${WINDOWS_BUILD_PACKAGES[@]}" "${WINDOWS_TEST_PACKAGES[@]}" pulseaudio-utils bc procps

load=0 ticks=40 runs=2 idle=10 startups=10
while [ $# -gt 0 ]; do
    case $1 in
    --load) load=$2; shift 2 ;;
    --ticks) ticks=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --idle) idle=$2; shift 2 ;;
    --startups) startups=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done

bench=${LUMAREK_WIN_BENCH:-}
if [ -z "$bench" ]; then
    cmake -S "$ROOT" -B "$ROOT/build-windows-bench" --toolchain "$ROOT/cmake/mingw-w64-x86_64.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DLUMAREK_BENCHMARK=ON -DBUILD_TESTING=OFF >/dev/null
    cmake --build "$ROOT/build-windows-bench" --parallel "$(nproc)" --target lumarek_win_bench >/dev/null
    bench=$ROOT/build-windows-bench/bench/win/lumarek_win_bench.exe
fi

work=$(mktemp -d /tmp/lumarek-winbench.XXXX)
export XDG_RUNTIME_DIR=$work/xdg WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
busy=()
cleanup() {
    kill ${busy[@]+"${busy[@]}"} ${rec_pid:-} ${keep_pid:-} ${latency_pid:-} 2>/dev/null || true
    WINEPREFIX=$work/prefix wineserver -k 2>/dev/null || true
    kill "${xvfb_pid:-}" 2>/dev/null || true
    kill "${pa_pid:-}" 2>/dev/null || true
    [ -n "${LUMAREK_BENCH_KEEP:-}" ] && echo "kept $work" || rm -rf "$work"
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
pulseaudio --daemonize=yes --exit-idle-time=-1 --system=false -n \
    --load=module-native-protocol-unix --load="module-null-sink sink_name=null rate=44100" 2>/dev/null
pa_pid=$(cat "$XDG_RUNTIME_DIR/pulse/pid")
for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done

# The monitor only yields data while something plays into the sink; at
# their default latency these two would have the sink work in 2 s blocks.
pacat --latency-msec=10 --raw -d null /dev/zero & keep_pid=$!
parec --latency-msec=10 -d null.monitor --raw --format=s16le --rate=44100 --channels=2 >"$work/heard.raw" & rec_pid=$!
# What the server holds of Wine's stream before it is heard, sampled while it plays.
(
    while :; do
        pactl list sink-inputs 2>/dev/null | awk '
            /^Sink Input/ { buffer = sink = 0 }
            /Buffer Latency:/ { buffer = $3 }
            /Sink Latency:/ { sink = $3 }
            /application.process.binary = "wine/ { print (buffer + sink) / 1000 }'
        sleep 0.2
    done
) >"$work/server-latency" & latency_pid=$!

# Start-up to first paint, as the clock on the wall sees it from the moment
# wine is started; the first start of all only fills the caches.
startup() { # kind: "wall-ms in-process-ms peak-MB"
    local t0 line
    t0=$(date +%s%N)
    line=$(cd "$ROOT/data" && wine "$bench" --startup "$1" 2>/dev/null | tr -d '\r' | grep '^painted' || true)
    [ -n "$line" ] && echo "$line" | awk -v t0="$t0" '{ printf "%.2f %s %s\n", ($2 - t0) / 1e6, $3, $4 }'
}
startup app >/dev/null; startup bare >/dev/null
for _ in $(seq "$startups"); do
    startup app >>"$work/startup-app"
    startup bare >>"$work/startup-bare"
done

for _ in $(seq $((load * $(nproc)))); do
    (while :; do :; done) & busy+=($!)
done

(cd "$ROOT/data" && exec wine "$bench" --runs "$runs" --ticks "$ticks" --idle "$((idle + 2))") \
    >"$work/figures" 2>/dev/null & bench_pid=$!
# Context switches of the program's threads and CPU of the program and the
# server, counted here while the program sits idle with its sound open.
switches() { # pid: "thread-id name switches" a line
    for task in /proc/"$1"/task/*; do
        printf '%s %s %s\n' "${task##*/}" "$(tr ' ' _ <"$task/comm")" \
            "$(awk '/ctxt_switches/ { n += $2 } END { print n }' "$task/status" 2>/dev/null)"
    done
}
cpu() { awk '{ print $14 + $15 }' /proc/"$1"/stat; }
until grep -q '^idle begins' "$work/figures" 2>/dev/null; do
    kill -0 "$bench_pid" 2>/dev/null || break
    sleep 0.2
done
# The load is for the countdowns; idle means an idle machine.
kill ${busy[@]+"${busy[@]}"} 2>/dev/null || true
busy=()
if grep -q '^idle begins' "$work/figures"; then
    program=$(pgrep -n -f "lumarek_win_bench.exe" || true)
    sleep 1
    switches "$program" >"$work/switches-before"; cpu0=$(cpu "$program"); server0=$(cpu "$pa_pid")
    sleep "$idle"
    switches "$program" >"$work/switches-after"; cpu1=$(cpu "$program"); server1=$(cpu "$pa_pid")
    hz=$(getconf CLK_TCK)
    printf 'idle: our CPU per 10 s (s)\t%s\n' "$(echo "($cpu1 - $cpu0) / $hz * 10 / $idle" | bc -l)" >>"$work/idle"
    printf 'idle: sound server CPU per 10 s (s)\t%s\n' "$(echo "($server1 - $server0) / $hz * 10 / $idle" | bc -l)" >>"$work/idle"
    join "$work/switches-before" "$work/switches-after" | awk -v s="$idle" '
        { d = $5 - $3; total += d; if (d > 0) per = per "  " $2 ": " d }
        END { printf "idle: context switches of our threads per 10 s\t%.0f\n", total * 10 / s
              printf "idle: per thread\t%s\n", per }' >>"$work/idle"
fi
wait "$bench_pid" || true
cat "$work/idle" >>"$work/figures" 2>/dev/null || true
kill "$rec_pid" "$latency_pid" 2>/dev/null || true
kill ${busy[@]+"${busy[@]}"} 2>/dev/null || true
busy=()

python3 - "$work/figures" "$work/heard.raw" "$work/server-latency" "$load" "$ticks" "$runs" "$work" <<'PY'
import array, os, statistics, sys
figures_file, raw_file, latency_file, load, ticks, runs, work = sys.argv[1:]
figures = {}
for line in open(figures_file, encoding="utf-8", errors="replace"):
    name, _, value = line.rstrip("\r\n").partition("\t")
    figures[name] = value

def summary(values):
    if not values:
        return "none"
    s = sorted(values)
    p99 = s[min(len(s) - 1, int(0.99 * len(s)))]
    return "median %.2f  p99 %.2f  max %.2f  (n %d)" % (statistics.median(s), p99, s[-1], len(s))

samples = array.array("h")
with open(raw_file, "rb") as f:
    samples.frombytes(f.read())
rate, onsets, last = 44100, [], -44100
for i in range(0, len(samples) // 2):
    if abs(samples[2 * i]) > 1000:
        if i - last > rate // 20:
            onsets.append([i / rate, 0.0])
        last = i
        onsets[-1][1] = i / rate - onsets[-1][0]
beat, release = [], []
for a, b in zip(onsets, onsets[1:]):
    gap = 1000 * (b[0] - a[0])
    if 450 < gap < 550:
        (release if b[1] > 0.5 else beat).append(gap - 500)
server = [float(x) for x in open(latency_file) if x.strip()]

def ms(text, field):
    try:
        return float(text.split(field)[1].split()[0])
    except (IndexError, ValueError):
        return float("nan")

def startups(kind):
    path = os.path.join(work, "startup-" + kind)
    rows = [line.split() for line in open(path)] if os.path.exists(path) else []
    return [float(r[0]) for r in rows], [float(r[1]) for r in rows], [float(r[2]) for r in rows]

app_wall, app_inner, app_mb = startups("app")
bare_wall, bare_inner, bare_mb = startups("bare")

def ratio(a, b):
    return "%.2f x" % (statistics.median(a) / statistics.median(b)) if a and b else "none"

start = figures.get("start sound: tick to device output (ms)", "")
beep = figures.get("beep: tick to device output (ms)", "")
queued = sorted(server)
server_p99 = queued[min(len(queued) - 1, int(0.99 * len(queued)))] if queued else float("nan")
rows = [
    ("driven", figures.get("driven", "?"), ""),
    ("tick error (ms)", figures.get("tick error (ms)", "?"), "max <= 2 idle, <= 5 loaded"),
    ("drift at the last tick (ms)", figures.get("drift at the last tick (ms)", "?"), "<= 1"),
    ("heard beat: onset interval - 500 ms", summary(beat), "p99 within +-2"),
    ("heard beat: |interval - 500 ms|", summary([abs(x) for x in beat]), ""),
    ("start sound onset - its tick's heard beat (ms)", summary(release), "0"),
    ("beep: tick to device output (ms)", beep, ""),
    ("start sound: tick to device output (ms)", start, ""),
    ("sound server: queued before output (ms)", summary(server), ""),
    ("start sound: tick to heard, worst (ms)", "%.2f" % (ms(start, "max") + server_p99), "<= 30"),
    ("Start: time in StartStop (ms)", figures.get("Start: time in StartStop (ms)", "?"), ""),
    ("stream gone after the last countdown", figures.get("stream gone after the last countdown", "?"), "a few s"),
    ("device buffer", figures.get("device buffer", "?"), ""),
    ("start-up to first paint, from wine (ms)", summary(app_wall), "beside Linux"),
    ("  bare window with a label (ms)", summary(bare_wall), ""),
    ("  Lumarek / bare, medians", ratio(app_wall, bare_wall), ""),
    ("start-up, process made to first paint (ms)", summary(app_inner), ""),
    ("  bare window with a label (ms)", summary(bare_inner), ""),
    ("peak memory at first paint (MB)", summary(app_mb), "beside Linux"),
    ("  bare window with a label (MB)", summary(bare_mb), ""),
    ("  Lumarek / bare, medians", ratio(app_mb, bare_mb), ""),
    ("idle, window open: context switches of our threads per 10 s",
     figures.get("idle: context switches of our threads per 10 s", "?"), "<= 50"),
    ("idle: our CPU per 10 s (s)", figures.get("idle: our CPU per 10 s (s)", "?"), ""),
    ("idle: sound server CPU per 10 s (s)", figures.get("idle: sound server CPU per 10 s (s)", "?"), ""),
]
print("Lumarek on Windows, under Wine (Wine's figures, not Windows'): %s countdown(s) of %s ticks, %s busy thread(s) a core"
      % (runs, ticks, load))
width = max(len(r[0]) for r in rows)
for name, value, target in rows:
    print("  %-*s  %-50s %s" % (width, name, value, ("target " + target) if target else ""))
print("  idle, per thread:%s" % figures.get("idle: per thread", "?"))
print("  heard intervals - 500 ms:", " ".join("%.2f" % x for x in beat))
PY
