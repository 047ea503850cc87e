#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Lumarek developers
# SPDX-License-Identifier: MIT
# Runs the install commands the documents give, as they are written and in
# their order, from a fresh copy of the tree: every line of each sh block in
# the README's "Install it" and in docs/packaging.md. A line that begins
# with sudo runs as root, every other line as a user (as root: nobody, with a
# home of its own). Then checks that nothing they installed is left.
#   tests/install/documented.sh [SOURCE]
set -euo pipefail
source=$(cd "${1:-$(dirname "$0")/../..}" && pwd)
. "$source/tests/install/copy-source.sh"
stage=/tmp/lumarek-stage # the staging folder docs/packaging.md names

installed() { # what of ours an install into the system leaves
    local f
    for f in /usr/local/bin/lumarek /usr/local/share/lumarek /usr/local/share/applications/lumarek.desktop; do
        [ ! -e "$f" ] || echo "$f"
    done
    if dpkg-query -W -f='${Status}' lumarek 2>/dev/null | grep -q 'ok installed'; then echo "the package lumarek"; fi
}
before=$(installed)
[ -z "$before" ] || { echo "Lumarek is installed here already, so this would remove it: $before" >&2; exit 1; }
[ ! -e "$stage" ] || { echo "$stage is there already" >&2; exit 1; }

work=$(mktemp -d /tmp/lumarek-documented.XXXX)
trap 'rm -rf "$work" "$stage"' EXIT
tree=$work/tree home=$work/home
copy_source "$source" "$tree"
mkdir "$home"
if [ "$(id -u)" -eq 0 ]; then
    chmod 755 "$work"
    chown -R nobody:nogroup "$tree" "$home"
    as_user() {
        (cd "$tree" && setpriv --reuid=nobody --regid=nogroup --clear-groups \
            env -i HOME="$home" PATH="$PATH" LANG=C.UTF-8 bash -euo pipefail -c "$1")
    }
    as_root() { (cd "$tree" && HOME=/root bash -euo pipefail -c "${1#sudo }"); }
else
    as_user() { (cd "$tree" && HOME=$home bash -euo pipefail -c "$1"); }
    as_root() { as_user "$1"; } # sudo is in the line
fi

# The lines of the sh blocks of FILE, of the section SECTION only if given.
commands() { # file [section]
    awk -v section="${2:-}" '
        /^## / { inside = section == "" || $0 == "## " section }
        /^```/ { block = !block && $0 == "```sh"; next }
        inside && block && $0 !~ /^[ \t]*(#|$)/' "$1"
}
log=$work/log
run_all() { # file [section]
    local line count=0
    while IFS= read -r line; do
        echo "\$ $line"
        count=$((count + 1))
        case $line in
        sudo\ *) as_root "$line" ;;
        *) as_user "$line" ;;
        esac >"$log" 2>&1 </dev/null || {
            cat "$log"
            echo "failed, as written in $1: $line" >&2
            exit 1
        }
        # What the documents tell a user to look at is shown.
        case $line in lumarek\ * | find\ *) sed 's/^/  /' "$log" ;; esac
    done < <(commands "$@")
    [ $count -gt 0 ] || { echo "no commands found in $1${2:+ ($2)}" >&2; exit 1; }
}
run_all "$tree/README.md" "Install it"
run_all "$tree/docs/packaging.md"

left=$(installed)
[ -z "$left" ] || { echo "left behind: $left" >&2; exit 1; }
mine=$(find "$home" "$stage" -name '*lumarek*' 2>/dev/null || true)
[ -z "$mine" ] || { echo "left behind:"; echo "$mine"; exit 1; } >&2
echo "every documented install command ran as written, and nothing of them is left"
