#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Lumarek developers
# SPDX-License-Identifier: MIT
# Installs the build into a staging folder of its own, as a packager does,
# leaving the build's install_manifest.txt (the user's record for
# uninstalling) as it was.
#   stage.sh BUILD STAGE PREFIX
set -euo pipefail
build=$1 stage=$2 prefix=$3
manifest=$build/install_manifest.txt
before=$(cat "$manifest" 2>/dev/null || echo none)
rm -rf "$stage"
# One component: its record is install_manifest_Unspecified.txt.
DESTDIR=$stage cmake --install "$build" --prefix "$prefix" --component Unspecified >/dev/null
[ "$(cat "$manifest" 2>/dev/null || echo none)" = "$before" ] || { echo "install_manifest.txt was changed"; exit 1; }
echo "staged $prefix in $stage"
