#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Lumarek developers
# SPDX-License-Identifier: MIT
# Installs the build under a prefix and uninstalls it again: into a prefix
# that is not there yet (installed twice, as after an update), nothing may be
# left; into one that holds folders and files of others, those stay and
# nothing of ours is left.
#   uninstall.sh BUILD SOURCE
set -euo pipefail
build=$1 source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
manifest=$build/install_manifest_Unspecified.txt
rm -f "$build/install_folders_Unspecified.txt"
install() { cmake --install "$build" --prefix "$1" --component Unspecified >/dev/null; }
uninstall() { cmake -DMANIFEST="$manifest" -P "$source/packaging/uninstall.cmake" >/dev/null; }
listing() { (cd "$1" && find . | LC_ALL=C sort); }

clean=$work/clean
install "$clean"
install "$clean"
[ -x "$clean/bin/lumarek" ] || { echo "not installed: $clean/bin/lumarek"; exit 1; }
uninstall
[ ! -e "$clean" ] || { echo "left behind in a clean prefix:"; listing "$clean"; exit 1; }

shared=$work/shared
mkdir -p "$shared/bin" "$shared/share/applications" "$shared/share/man/man1" "$shared/share/icons/hicolor/48x48/apps"
touch "$shared/share/applications/other.desktop" "$shared/share/icons/hicolor/48x48/apps/other.png"
before=$(listing "$shared")
install "$shared"
[ "$(listing "$shared")" != "$before" ] || { echo "nothing was installed into $shared"; exit 1; }
uninstall
after=$(listing "$shared")
[ "$after" = "$before" ] || { echo "the uninstall did not leave the prefix as it was:"; diff <(echo "$before") <(echo "$after"); exit 1; }
[ ! -e "$build/install_folders_Unspecified.txt" ] || { echo "the notes of made folders outlived the uninstall"; exit 1; }
echo "uninstalled without a trace, from a clean prefix and from a shared one"
