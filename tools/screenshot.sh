#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Lumarek developers
# SPDX-License-Identifier: MIT
# Renews docs/screenshot.png: the window under Xvfb 12.8 s into a countdown,
# with three lamps lit.
#   tools/screenshot.sh [program] [output]
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$ROOT/tools/deps.sh"
need_packages "${BUILD_PACKAGES[@]}" xvfb xauth xdotool imagemagick
program=${1:-}
if [ -z "$program" ]; then
    configure_and_build "$ROOT/build" >/dev/null
    program=$ROOT/build/lumarek
fi
out=${2:-$ROOT/docs/screenshot.png}
# The program runs from data/, so both paths are taken from here first.
program=$(readlink -f "$program")
out=$(readlink -f "$out")

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 800x400x24 -nolisten tcp >/dev/null 2>&1 & xvfb=$!
trap 'kill $app $xvfb 2>/dev/null || true' EXIT
export DISPLAY=$display
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

cd "$ROOT/data"
LUMAREK_SOUND_OUTPUT=null "$program" >/dev/null 2>&1 & app=$!
for _ in $(seq 100); do window=$(xdotool search --name 'Startovní lumarek' 2>/dev/null | head -1) && [ -n "$window" ] && break; sleep 0.1; done
if [ -z "${window:-}" ]; then
    echo "the window of $program did not appear" >&2
    exit 1
fi
sleep 0.5
xdotool windowfocus "$window"
xdotool key --window "$window" Return
sleep 12.8
import -window "$window" "$out"
echo "wrote $out"
