#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Lumarek developers
# SPDX-License-Identifier: MIT
# lumarek.exe started beside a planted DLL of each system DLL name it may
# load that is no KnownDLL (those come from System32 whatever the search):
# none of them may be loaded, and the system's own are.
#   planted-dlls.sh EXE DATA-FOLDER CXX OBJDUMP PLANTED-SOURCE WORK-FOLDER
# In a Wine prefix of its own, on the display and sound server of the test
# session that LUMAREK_WINE_SESSION names.
set -euo pipefail
exe=$1 data=$2 cxx=$3 objdump=$4 source=$5 work=$6
session=${LUMAREK_WINE_SESSION:?names the Wine test session}
rm -rf "$work/app" && mkdir -p "$work/app"
app=$work/app
cp "$exe" "$app/lumarek.exe"
cp "$data"/sviti.bmp "$data"/nesviti.bmp "$data"/start.wav "$app/"

# The list the loader keeps in HKLM\System\CurrentControlSet\Control\Session Manager\KnownDLLs.
known=' advapi32.dll clbcatq.dll combase.dll comdlg32.dll coml2.dll difxapi.dll gdi32.dll gdiplus.dll imagehlp.dll
 imm32.dll kernel32.dll kernelbase.dll msctf.dll msvcrt.dll normaliz.dll nsi.dll ntdll.dll ole32.dll oleaut32.dll
 psapi.dll rpcrt4.dll sechost.dll setupapi.dll shcore.dll shell32.dll shlwapi.dll user32.dll wldap32.dll ws2_32.dll '
# The DLLs the exe imports, with the functions of each; and every other
# name of a DLL it holds (those it delay-loads, or loads by name).
imports=$("$objdump" -p "$exe" | awk '
    /DLL Name:/ { dll = tolower($3); print dll; next }
    /^\t[0-9a-f]+\t +[0-9]+ +[A-Za-z_]/ && dll != "" { print dll, $3 }
    /^$/ { dll = "" }')
names=$( { awk '{ print $1 }' <<<"$imports"; strings -a "$exe" | grep -ixE '[a-z0-9_]+\.dll' | tr '[:upper:]' '[:lower:]'; } | sort -u)
planted=()
for name in $names; do
    [[ $known == *" $name "* ]] && continue
    planted+=("$name")
    {
        echo "LIBRARY $name"
        echo "EXPORTS"
        awk -v dll="$name" '$1 == dll && NF == 2 { print "    " $2 "=PlantedStub" }' <<<"$imports"
    } >"$work/${name%.dll}.def"
    "$cxx" -shared -O2 -static -o "$app/$name" "$source" "$work/${name%.dll}.def"
done
[ ${#planted[@]} -gt 0 ] || { echo "no DLL to plant: the exe names none but KnownDLLs" >&2; exit 1; }
echo "planted beside lumarek.exe: ${planted[*]}"

export WINEPREFIX=$work/prefix WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    # As the session's own prefix: Wine frames its windows itself, as no
    # window manager runs on that display.
    export WINEDEBUG=-all
    DISPLAY= wineboot -i >/dev/null 2>&1
    DISPLAY= wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
    wineserver -w
    unset WINEDEBUG
fi
DISPLAY=$(cat "$session/display") && export DISPLAY
[ -d "$session/xdg" ] && export XDG_RUNTIME_DIR=$session/xdg
trap 'wineserver -k 2>/dev/null || true' EXIT
# Long enough for the window, the sound's thread and its first sounds.
(cd "$app" && WINEDEBUG=-all,+loaddll exec wine lumarek.exe >"$work/wine.log" 2>&1) &
for _ in $(seq 100); do
    grep -qi 'comctl32' "$work/wine.log" 2>/dev/null && break
    sleep 0.1
done
sleep 5
wineserver -k 2>/dev/null || true
wait || true

status=0
for name in "${planted[@]}"; do
    loaded=$(grep -i "Loaded L\".*\\\\$name\"" "$work/wine.log" | sed 's/.*Loaded L"\([^"]*\)".*/\1/' | sort -u | tr "\n" " " || true)
    echo "$name: ${loaded:-not loaded}"
    # Wine names the mark as the import does, in its own letter case.
    if ls "$app" | grep -qix "$name.loaded" || grep -qi 'app\\\\'"$name" <<<"$loaded"; then
        echo "  the planted $name beside lumarek.exe was loaded" >&2
        status=1
    fi
done
grep -qi 'Loaded L".*comctl32' "$work/wine.log" || { echo "lumarek.exe stopped before it loaded its controls" >&2; status=1; }
exit $status
