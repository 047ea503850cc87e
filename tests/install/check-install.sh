#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Lumarek developers
# SPDX-License-Identifier: MIT
# Checks what the staged install holds, and where, for the configured prefix
# and directories, and that an install under another prefix follows it.
#   check-install.sh BUILD STAGE PREFIX BINDIR DATADIR MANDIR
set -euo pipefail
build=$1 stage=$2 prefix=$3
full() { case $1 in /*) echo "$1" ;; *) echo "$prefix/$1" ;; esac; }
bindir=$(full "$4") datadir=$(full "$5") mandir=$(full "$6")
files=("$bindir/lumarek" "$datadir/lumarek/nesviti.bmp" "$datadir/lumarek/sviti.bmp" "$datadir/lumarek/start.wav"
       "$datadir/applications/lumarek.desktop" "$datadir/metainfo/lumarek.metainfo.xml"
       "$datadir/icons/hicolor/scalable/apps/lumarek.svg" "$mandir/man6/lumarek.6.gz")
for size in 16 22 32 48 64 128 256; do files+=("$datadir/icons/hicolor/${size}x${size}/apps/lumarek.png"); done
for f in "${files[@]}"; do
    [ -f "$stage$f" ] || { echo "not installed: $f"; exit 1; }
done
extra=$(cd "$stage" && find . -type f | sed 's|^\.||' | sort | comm -23 - <(printf '%s\n' "${files[@]}" | sort))
[ -z "$extra" ] || { echo "installed but not expected:"; echo "$extra"; exit 1; }
path_line() { grep '^Path=' "$1/applications/lumarek.desktop"; }
[ "$(path_line "$stage$datadir")" = "Path=$datadir/lumarek" ] \
    || { echo "the entry does not start the program in its data folder: $(path_line "$stage$datadir")"; exit 1; }
"$stage$bindir/lumarek" --version | grep -qx "lumarek [0-9.]*" || { echo "the installed program does not run"; exit 1; }

# The menu entry is written for the prefix given at install time.
case $5 in /*) exit 0 ;; esac # an absolute data folder does not move with the prefix
moved=$stage/moved
DESTDIR=$moved cmake --install "$build" --prefix /opt/elsewhere --component Unspecified >/dev/null
[ "$(path_line "$moved/opt/elsewhere/$5")" = "Path=/opt/elsewhere/$5/lumarek" ] \
    || { echo "--prefix at install time is not followed: $(path_line "$moved/opt/elsewhere/$5")"; exit 1; }
echo "installed as expected under $prefix and under another prefix"
