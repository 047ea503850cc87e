#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Lumarek developers
# SPDX-License-Identifier: MIT
# Checks an installed metadata file, or the source tree's licence headers,
# with the tool distributions use; exits 77 (skipped) when that tool is not
# installed.
#   validate.sh desktop FILE | appstream FILE | man FILE | reuse SOURCE-DIR
set -euo pipefail
kind=$1 file=$2
need() { # tool package
    command -v "$1" >/dev/null && return 0
    echo "skipped: $1 is not installed (Debian package $2)"
    exit 77
}
case $kind in
desktop)
    need desktop-file-validate desktop-file-utils
    desktop-file-validate "$file"
    ;;
appstream)
    need appstreamcli appstream
    # Clean but for the ID, which is no reverse domain name while the project
    # has no domain of its own.
    out=$(appstreamcli validate --no-net --pedantic "$file" 2>&1) || true
    echo "$out"
    grep -q "Validation" <<<"$out" || exit 1
    if grep -E '^[EWIP]:' <<<"$out" | grep -v 'cid-desktopapp-is-not-rdns'; then exit 1; fi
    ;;
man)
    need man man-db
    # As lintian reads it: every warning of groff counts.
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$file" 2>&1 >/dev/null)
    [ -z "$warnings" ] || { echo "$warnings"; exit 1; }
    ;;
reuse)
    need reuse reuse
    # What a release holds: without git, reuse would read the build folders
    # too, and a tarball has no git to ask.
    . "$(dirname "$0")/copy-source.sh"
    tree=$(mktemp -d)
    trap 'rm -rf "$tree"' EXIT
    copy_source "$file" "$tree"
    reuse --root "$tree" lint
    ;;
esac
echo "valid: $file"
