#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Lumarek developers
# SPDX-License-Identifier: MIT
# Runs a Windows program under Wine, quietly. LUMAREK_WINE_SESSION names the
# folder of a session made by tests/win/wine-session.sh: its prefix, its
# display and its sound server. Without it, Wine's own defaults apply.
export WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
session=${LUMAREK_WINE_SESSION:-}
if [ -n "$session" ]; then
    export WINEPREFIX="$session/prefix"
    [ -f "$session/display" ] && DISPLAY=$(cat "$session/display") && export DISPLAY
    [ -d "$session/xdg" ] && export XDG_RUNTIME_DIR="$session/xdg"
fi
exec wine "$@"
