#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Lumarek developers
# SPDX-License-Identifier: MIT
# Runs a command in a private headless sway session: a Wayland display of
# 1024 x 768 with Xwayland beside it, a virtual keyboard and a virtual mouse.
# sway refuses to run as root, so as root the session and the command run as
# nobody. Exits 77 (skipped) where such a session cannot run.
#   sway-session.sh COMMAND [ARGUMENT...]
# The command finds WAYLAND_DISPLAY, DISPLAY (Xwayland), SWAYSOCK and
# XDG_RUNTIME_DIR in its environment; the program it starts is named by
# LUMAREK_PROGRAM and started in LUMAREK_DATA.
set -euo pipefail
skip() {
    echo "skipped: $*"
    exit 77
}
for tool in sway:sway swaymsg:sway wtype:wtype Xwayland:xwayland python3:python3 setpriv:util-linux; do
    command -v "${tool%%:*}" >/dev/null || skip "${tool%%:*} is not installed (Debian package ${tool#*:})"
done
compgen -G "/usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so" >/dev/null ||
    skip "Qt's Wayland platform plugin is not installed (Debian package qt6-wayland)"

runtime=$(mktemp -d /tmp/lumarek-sway.XXXXXX)
here=$(cd "$(dirname "$0")" && pwd)
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    # nobody may not reach root's build folder: it runs copies of what it needs.
    mkdir "$runtime/copies" "$runtime/copies/data"
    cp "$1" "$LUMAREK_PROGRAM" "$here/virtual-pointer.py" "$runtime/copies/"
    cp "$LUMAREK_DATA"/* "$runtime/copies/data/"
    command=("$runtime/copies/$(basename "$1")" "${@:2}")
    export LUMAREK_PROGRAM=$runtime/copies/$(basename "$LUMAREK_PROGRAM") LUMAREK_DATA=$runtime/copies/data
    here=$runtime/copies
    if [[ ${LSAN_OPTIONS:-} =~ suppressions=([^:]*) ]]; then
        cp "${BASH_REMATCH[1]}" "$runtime/copies/lsan.supp"
        export LSAN_OPTIONS=${LSAN_OPTIONS/${BASH_REMATCH[1]}/$runtime/copies/lsan.supp}
    fi
else
    command=("$@")
fi
cleanup() {
    [ -z "${sway_pid:-}" ] || kill "$sway_pid" 2>/dev/null || true
    [ -z "${keyboard_pid:-}" ] || kill "$keyboard_pid" 2>/dev/null || true
    [ -z "${mouse_pid:-}" ] || kill "$mouse_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$runtime"
}
trap cleanup EXIT
chmod 700 "$runtime"
# sway writes what its children see, Xwayland's DISPLAY among them, into the folder.
cat >"$runtime/config" <<EOF
output HEADLESS-1 resolution 1024x768 position 0 0
xwayland enable
exec env > $runtime/session-environment
EOF
[ ${#as_user[@]} -eq 0 ] || chown -R nobody:nogroup "$runtime"
chmod -R go-rwx "$runtime"
session=(env -u DISPLAY -u WAYLAND_DISPLAY -u SWAYSOCK XDG_RUNTIME_DIR="$runtime" HOME="$runtime")
"${as_user[@]}" "${session[@]}" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    sway -c "$runtime/config" >"$runtime/sway.log" 2>&1 &
sway_pid=$!
for _ in $(seq 100); do
    [ -s "$runtime/session-environment" ] && break
    kill -0 "$sway_pid" 2>/dev/null || { cat "$runtime/sway.log"; skip "sway did not start here"; }
    sleep 0.1
done
[ -s "$runtime/session-environment" ] || skip "sway did not start within 10 s"
sleep 0.2 # the file is written whole
value() { sed -n "s/^$1=//p" "$runtime/session-environment"; }
session+=(WAYLAND_DISPLAY="$(value WAYLAND_DISPLAY)" SWAYSOCK="$(value SWAYSOCK)" DISPLAY="$(value DISPLAY)")
# A keyboard and a mouse held for the whole run: a virtual device that comes
# and goes with each key or click would leave the seat without one meanwhile.
"${as_user[@]}" "${session[@]}" wtype -s 3600000 -k Shift_L &
keyboard_pid=$!
"${as_user[@]}" "${session[@]}" python3 "$here/virtual-pointer.py" 3600 &
mouse_pid=$!
sleep 0.3
status=0
"${as_user[@]}" "${session[@]}" "${command[@]}" || status=$?
exit $status
