#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Lumarek developers
# SPDX-License-Identifier: MIT
# Installs the build under a prefix and uninstalls it again: into a prefix
# that is not there yet (installed twice, as after an update), nothing may be
# left; into one that holds folders and files of others, those stay and
# nothing of ours is left; staged with DESTDIR, only the staged tree goes,
# and an uninstall without that DESTDIR removes nothing.
#   uninstall.sh BUILD SOURCE
set -euo pipefail
build=$1 source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
manifest=$build/install_manifest_Unspecified.txt
rm -f "$build/install_folders_Unspecified.txt"
install() { cmake --install "$build" --prefix "$1" --component Unspecified >/dev/null; }
uninstall() { cmake -DMANIFEST="$manifest" -P "$source/packaging/uninstall.cmake" >/dev/null; }
unset DESTDIR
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

# The real install stays while its staged copy comes and goes.
real=$work/real stage=$work/stage
install "$real"
before=$(listing "$real")
DESTDIR=$stage install "$real"
[ -x "$stage$real/bin/lumarek" ] || { echo "not staged: $stage$real/bin/lumarek"; exit 1; }
if out=$(uninstall 2>&1); then echo "an uninstall without the stage's DESTDIR went ahead"; exit 1; fi
grep -q "DESTDIR=$stage" <<<"$out" || { echo "the refused uninstall does not name the stage: $out"; exit 1; }
[ -x "$stage$real/bin/lumarek" ] || { echo "the refused uninstall removed the staged program"; exit 1; }
DESTDIR=$stage uninstall
[ ! -e "$stage" ] || { echo "left behind in the stage:"; listing "$stage"; exit 1; }
[ "$(listing "$real")" = "$before" ] || { echo "the staged uninstall changed the real install:"; diff <(echo "$before") <(listing "$real"); exit 1; }
echo "uninstalled without a trace, from a clean prefix, from a shared one and from a stage"
