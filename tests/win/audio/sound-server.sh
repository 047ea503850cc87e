#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Lumarek developers
# SPDX-License-Identifier: MIT
# Runs a Windows sound test under Wine against a sound server in one state:
#   running   the session's own PulseAudio with its null sink
#   none      a server that is not there
#   stopped   a PulseAudio of its own that is stopped (SIGSTOP) after start
#   own       a PulseAudio of its own, in a Wine prefix of its own (kept in
#             the session's folder), for a test that upsets the server
#             through host-upset.py (LUMAREK_HOST_UPSET)
# The test reads the state from LUMAREK_SOUND_SERVER. Exit 77: skipped.
set -u
state=$1; shift
sound_server=$(cd "$(dirname "$0")/../../.." && pwd)/tools/sound-server.sh
session=${LUMAREK_WINE_SESSION:?}
run=${LUMAREK_WINE_RUN:?}
export LUMAREK_SOUND_SERVER=$state

alive() { [ -f "$1" ] && kill -0 "$(cat "$1")" 2>/dev/null; }

case $state in
running)
    if ! alive "$session/pulse.pid"; then
        echo "skipped: the Wine session has no PulseAudio null sink (is pulseaudio installed?)"
        exit 77
    fi
    exec "$run" "$@"
    ;;
none)
    PULSE_SERVER=unix:$session/no-sound-server-here exec "$run" "$@"
    ;;
stopped)
    if ! command -v pulseaudio >/dev/null; then
        echo "skipped: pulseaudio is not installed, so no server can be stopped"
        exit 77
    fi
    dir=$(mktemp -d "$session/stopped.XXXXXX")
    mkdir -p "$dir/xdg" && chmod 700 "$dir/xdg"
    XDG_RUNTIME_DIR=$dir/xdg "$sound_server" start pulseaudio >/dev/null 2>&1
    if ! alive "$dir/xdg/pulse/pid"; then
        echo "skipped: a private PulseAudio did not start"
        rm -rf "$dir"
        exit 77
    fi
    pid=$(cat "$dir/xdg/pulse/pid")
    kill -STOP "$pid"
    PULSE_SERVER=unix:$dir/xdg/pulse/native "$run" "$@"
    result=$?
    XDG_RUNTIME_DIR=$dir/xdg "$sound_server" end
    rm -rf "$dir"
    exit $result
    ;;
own)
    if ! command -v pulseaudio >/dev/null || ! command -v pacmd >/dev/null; then
        echo "skipped: pulseaudio is not installed, so there is no server to upset"
        exit 77
    fi
    # One prefix, one wineserver: no other test's Wine plays into this server.
    own=$session/own
    mkdir -p "$own"
    if [ ! -f "$own/prefix/system.reg" ]; then
        WINEPREFIX=$own/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY= wineboot -i >/dev/null 2>&1
        WINEPREFIX=$own/prefix wineserver -w
    fi
    rm -rf "$own/xdg" "$own/work" && mkdir -p "$own/xdg" "$own/work" && chmod 700 "$own/xdg"
    [ -f "$session/display" ] && cp "$session/display" "$own/display"
    export XDG_RUNTIME_DIR=$own/xdg
    if ! "$sound_server" start pulseaudio >/dev/null 2>&1; then
        echo "skipped: a private PulseAudio did not start"
        exit 77
    fi
    LUMAREK_WINE_SESSION=$own LUMAREK_HOST_UPSET="$(cd "$(dirname "$0")" && pwd)/host-upset.py" LUMAREK_HOST_WORK=$own/work \
        "$run" "$@"
    result=$?
    WINEPREFIX=$own/prefix wineserver -k 2>/dev/null
    "$sound_server" end
    exit $result
    ;;
*)
    echo "usage: $0 running|none|stopped|own PROGRAM..." >&2
    exit 2
    ;;
esac
