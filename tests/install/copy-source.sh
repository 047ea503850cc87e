# SPDX-FileCopyrightText: 2026 The Lumarek developers
# SPDX-License-Identifier: MIT
# Sourced: copy_source SOURCE DEST copies the source tree as a release
# tarball or a fresh clone would hold it, without git's folder or what
# .gitignore names (the build folders above all), and needs no git.
copy_source() {
    local source=$1 dest=$2 excludes=(--exclude-vcs) line
    while IFS= read -r line; do
        case $line in "" | \#*) continue ;; esac
        line=${line%/}
        case $line in /*) excludes+=("--exclude=.$line") ;; *) excludes+=("--exclude=$line") ;; esac
    done <"$source/.gitignore"
    mkdir -p "$dest"
    tar -C "$source" -c "${excludes[@]}" . | tar -C "$dest" -x
}
