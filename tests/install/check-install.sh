#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Lumarek developers
# SPDX-License-Identifier: MIT
# Installs into a staging folder and checks what a desktop finds there.
set -euo pipefail
build=$1
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install "$build" --prefix /usr/local >/dev/null
prefix="$stage/usr/local"
for f in bin/lumarek share/lumarek/nesviti.bmp share/lumarek/sviti.bmp share/lumarek/start.wav \
         share/applications/lumarek.desktop share/icons/hicolor/32x32/apps/lumarek.png \
         share/icons/hicolor/128x128/apps/lumarek.png; do
    [ -f "$prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done
desktop-file-validate "$prefix/share/applications/lumarek.desktop"
grep -qx 'Path=/usr/local/share/lumarek' "$prefix/share/applications/lumarek.desktop" \
    || { echo "the entry does not start the program in its data folder"; exit 1; }
echo "installed and valid"
