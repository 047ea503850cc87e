# SPDX-FileCopyrightText: 2026 The Lumarek developers
# SPDX-License-Identifier: MIT
# Sourced by run.sh and test.sh: makes sure the Debian packages are there.
# As root it installs what is missing; otherwise it names the one command.
need_packages() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -eq 0 ]; then
        echo "Installing: ${missing[*]}"
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -q >/dev/null || return 1
        apt-get install -y -q --no-install-recommends "${missing[@]}" || return 1
    else
        echo "Missing packages. Install them with:"
        echo "  sudo apt-get install ${missing[*]}"
        return 1
    fi
}

BUILD_PACKAGES=(cmake g++ make python3 qt6-base-dev libsdl2-dev doctest-dev fonts-dejavu-core)
# bench/run.sh's private sound servers, and the tools that record their output.
BENCHMARK_PACKAGES=(pulseaudio pulseaudio-utils pipewire pipewire-bin wireplumber pipewire-pulse dbus-daemon)

configure_and_build() { # build-dir, extra cmake arguments...
    local dir=$1; shift
    cmake -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null || return 1
    cmake --build "$dir" --parallel "$(nproc)" || return 1
}
