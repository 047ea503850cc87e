#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Lumarek developers
# SPDX-License-Identifier: MIT
# Builds the Debian package as a user would (Release, no tests), checks it with
# lintian, installs it with apt-get, runs it and removes it again, and checks
# that nothing of it is left. As root: it installs and removes a package.
#   tools/check-package.sh [build-dir]
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$ROOT/tools/deps.sh"
need_packages "${BUILD_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"
dir=${1:-$ROOT/build-package}
cmake -S "$ROOT" -B "$dir" -DBUILD_TESTING=OFF >/dev/null
cmake --build "$dir" --parallel "$(nproc)" --target lumarek >/dev/null
rm -f "$dir"/lumarek_*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
deb=$(ls "$dir"/lumarek_*.deb)
echo "built $deb"
lintian --fail-on error "$deb"
echo "lintian: no errors"
# Every tag down to the pedantic ones, shown; those of a build without
# Debian's hardening or of a binary stripped short of Debian's way fail.
tags=$(lintian -I --pedantic "$deb" 2>/dev/null || true)
[ -z "$tags" ] || echo "$tags"
if grep -E 'hardening-|binary-has-unneeded-section' <<<"$tags"; then exit 1; fi
echo "lintian -I --pedantic: no hardening tag"

export DEBIAN_FRONTEND=noninteractive
apt-get install -y -q "$deb" >/dev/null
files=$(dpkg -L lumarek)
lumarek --version
apt-get remove -y -q lumarek >/dev/null
left=$(while read -r f; do if [ -e "$f" ] && [ ! -d "$f" ]; then echo "$f"; fi; done <<<"$files")
[ -z "$left" ] || { echo "left behind by apt-get remove:"; echo "$left"; exit 1; }
[ ! -e /usr/share/lumarek ] || { echo "left behind: /usr/share/lumarek"; exit 1; }
echo "installed, ran and removed cleanly: $(wc -l <<<"$files") paths"
