#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Lumarek developers
# SPDX-License-Identifier: MIT
# Checks what the staged install holds, and where, for the configured prefix
# and directories, and that an install under another prefix follows it.
#   check-install.sh BUILD STAGE PREFIX BINDIR DATADIR MANDIR DOCDIR
set -euo pipefail
build=$1 stage=$2 prefix=$3
full() { case $1 in /*) echo "$1" ;; *) echo "$prefix/$1" ;; esac; }
bindir=$(full "$4") datadir=$(full "$5") mandir=$(full "$6") docdir=$(full "$7")
files=("$bindir/lumarek" "$datadir/lumarek/nesviti.bmp" "$datadir/lumarek/sviti.bmp" "$datadir/lumarek/start.wav"
       "$datadir/applications/lumarek.desktop" "$datadir/metainfo/lumarek.metainfo.xml"
       "$datadir/icons/hicolor/scalable/apps/lumarek.svg" "$mandir/man1/lumarek.1.gz" "$docdir/README.md")
for size in 16 22 32 48 64 128 256; do files+=("$datadir/icons/hicolor/${size}x${size}/apps/lumarek.png"); done
for f in "${files[@]}"; do
    [ -f "$stage$f" ] || { echo "not installed: $f"; exit 1; }
done
extra=$(cd "$stage" && find . -type f | sed 's|^\.||' | sort | comm -23 - <(printf '%s\n' "${files[@]}" | sort))
[ -z "$extra" ] || { echo "installed but not expected:"; echo "$extra"; exit 1; }
"$stage$bindir/lumarek" --version | grep -qx "lumarek [0-9.]*" || { echo "the installed program does not run"; exit 1; }

# The menu entry is written for the prefix given at install time: it starts
# the program in its data folder, and names the program and its icon in full
# where a session would not find them (GLib leaves out an entry whose program
# is not on the PATH).
entry() { # datadir key expected
    local line
    line=$(grep "^$2=" "$1/applications/lumarek.desktop")
    [ "$line" = "$2=$3" ] || { echo "the menu entry says $line, not $2=$3"; exit 1; }
}
entry_for() { # staged-datadir bindir datadir
    entry "$1" Path "$3/lumarek"
    case $2 in
    /usr/bin | /bin | /usr/local/bin | /usr/games | /usr/local/games) entry "$1" Exec lumarek ;;
    *\ *) entry "$1" Exec "\"$2/lumarek\"" ;;
    *) entry "$1" Exec "$2/lumarek" ;;
    esac
    case $3 in
    /usr/share | /usr/local/share | "${XDG_DATA_HOME:-$HOME/.local/share}") entry "$1" Icon lumarek ;;
    *) entry "$1" Icon "$3/icons/hicolor/scalable/apps/lumarek.svg" ;;
    esac
    if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$1/applications/lumarek.desktop"; fi
}
entry_for "$stage$datadir" "$bindir" "$datadir"

case $5 in /*) exit 0 ;; esac # an absolute data folder does not move with the prefix
for other in /opt/elsewhere "/opt/a folder/with spaces" /usr; do
    moved=$stage/moved
    rm -rf "$moved"
    DESTDIR=$moved cmake --install "$build" --prefix "$other" --component Unspecified >/dev/null
    other_bindir=$other/$4
    case $4 in /*) other_bindir=$4 ;; esac
    entry_for "$moved$other/$5" "$other_bindir" "$other/$5"
done
echo "installed as expected under $prefix and under other prefixes"
