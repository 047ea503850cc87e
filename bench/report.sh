# SPDX-FileCopyrightText: 2026 The Lumarek developers
# SPDX-License-Identifier: MIT
# Sourced by bench/run.sh and bench/run-windows.sh for --report FILE: the
# run's table, with the date, the machine and the servers' versions, written
# into FILE between the two marks of its section (appended where FILE has
# none), so that a document holds the figures a run printed and nothing typed.
#   report_start                       before the run: the machine's load
#   report_write FILE SECTION SCRIPT ARGUMENTS SERVERS -- PRINT-COMMAND...
# SCRIPT names the benchmark, ARGUMENTS its sizes as given (without --report).

report_start() {
    report_load_before=$(cut -d' ' -f1-3 /proc/loadavg)
}

report_version() { # a server's name and version, as it tells them
    case $1 in
    pulseaudio) pulseaudio --version 2>/dev/null | head -n 1 ;;
    pipewire) pipewire --version 2>/dev/null | sed -n 's/.*libpipewire /PipeWire /p' | head -n 1 ;;
    wireplumber) wireplumber --version 2>/dev/null | sed -n 's/.*libwireplumber /WirePlumber /p' | head -n 1 ;;
    wine) wine --version 2>/dev/null ;;
    esac
}

report_write() {
    local file=$1 section=$2 script=$3 arguments=$4 servers=$5
    shift 6
    local versions=() name v
    for name in $servers; do
        v=$(report_version "$name")
        [ -n "$v" ] && versions+=("$v")
    done
    local block
    block=$(
        echo "<!-- $section: written by $script --report; run it again to renew -->"
        echo
        echo "\`$script${arguments:+ $arguments}\`, $(date -u +%Y-%m-%d), on $(nproc) cores ($(uname -m))," \
            "load average (1, 5, 15 min) $report_load_before before and $(cut -d' ' -f1-3 /proc/loadavg) after;" \
            "$(IFS=,; echo "${versions[*]}" | sed 's/,/, /g')."
        echo
        "$@"
        echo
        echo "<!-- $section: end -->"
    ) || return 1
    local tmp
    tmp=$(mktemp "$file.XXXX") || return 1
    if [ -f "$file" ] && grep -q "^<!-- $section: written by " "$file"; then
        BLOCK=$block awk -v section="$section" '
            index($0, "<!-- " section ": written by ") == 1 { print ENVIRON["BLOCK"]; skip = 1; next }
            skip && $0 == "<!-- " section ": end -->" { skip = 0; next }
            !skip' "$file" >"$tmp"
    else
        { [ ! -f "$file" ] || { cat "$file"; echo; }; echo "$block"; } >"$tmp"
    fi
    cat "$tmp" >"$file" && rm -f "$tmp"
    echo "Report written into $file ($section)"
}
