#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Lumarek developers
# SPDX-License-Identifier: MIT
# A private place for the Windows tests under Wine:
#   wine-session.sh start DIR   a Wine prefix (made once), an Xvfb of its own,
#                               and a PulseAudio with a null sink when there is one
#   wine-session.sh stop DIR    ends them again
# cmake/wine-run.sh finds them through LUMAREK_WINE_SESSION=DIR.
set -euo pipefail
action=$1 dir=$2
sound_server=$(cd "$(dirname "$0")/../.." && pwd)/tools/sound-server.sh
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEPREFIX=$dir/prefix

stop() {
    wineserver -k 2>/dev/null || true
    if [ -d "$dir/xdg" ]; then XDG_RUNTIME_DIR=$dir/xdg "$sound_server" end || true; fi
    for name in xvfb pulse; do
        if [ -f "$dir/$name.pid" ]; then
            kill "$(cat "$dir/$name.pid")" 2>/dev/null || true
            rm -f "$dir/$name.pid"
        fi
    done
    rm -f "$dir/display"
}

start() {
    mkdir -p "$dir"
    stop
    if [ ! -f "$WINEPREFIX/unmanaged" ]; then
        [ -f "$WINEPREFIX/system.reg" ] || DISPLAY= wineboot -i >/dev/null 2>&1
        # No window manager runs here: Wine frames its windows itself, as
        # Windows does, instead of waiting on a manager that never answers
        # (two seconds for each window hidden).
        DISPLAY= wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
        wineserver -w
        touch "$WINEPREFIX/unmanaged"
    fi
    # Xvfb names the display it took on the descriptor we give it.
    exec 3> "$dir/display.fd"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    echo $! > "$dir/xvfb.pid"
    exec 3>&-
    for _ in $(seq 100); do [ -s "$dir/display.fd" ] && break; sleep 0.05; done
    [ -s "$dir/display.fd" ] || { echo "Xvfb did not start" >&2; exit 1; }
    echo ":$(head -n1 "$dir/display.fd")" > "$dir/display"
    if command -v pulseaudio >/dev/null; then
        mkdir -p "$dir/xdg" && chmod 700 "$dir/xdg"
        XDG_RUNTIME_DIR=$dir/xdg "$sound_server" start pulseaudio >/dev/null 2>&1 || true
        [ -f "$dir/xdg/pulse/pid" ] && cp "$dir/xdg/pulse/pid" "$dir/pulse.pid"
    fi
}

case $action in
start) start ;;
stop) stop ;;
*) echo "usage: $0 start|stop DIR" >&2; exit 2 ;;
esac
