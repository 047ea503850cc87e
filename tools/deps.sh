# SPDX-FileCopyrightText: 2026 The Lumarek developers
# SPDX-License-Identifier: MIT
# Sourced by run.sh and test.sh: makes sure the Debian packages are there.
# As root it installs what is missing; otherwise it names the one command.
# Those of the named packages that are not installed, one a line; asked in
# one call, which keeps ./run.sh's start short.
missing_packages() {
    local installed
    installed=$(dpkg-query -W -f='${Package} ${Status}\n' "$@" 2>/dev/null | sed -n 's/ install ok installed$//p')
    local p
    for p in "$@"; do grep -qxF "$p" <<<"$installed" || echo "$p"; done
}
need_packages() {
    local missing
    mapfile -t missing < <(missing_packages "$@")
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

# Like need_packages, but what cannot be installed only skips the tests
# that use it: those tests say so.
want_packages() {
    if [ "$(id -u)" -eq 0 ]; then
        need_packages "$@"
        return
    fi
    local missing
    mapfile -t missing < <(missing_packages "$@")
    [ ${#missing[@]} -eq 0 ] || echo "Not installed, their tests are skipped: ${missing[*]}"
}

BUILD_PACKAGES=(cmake g++ make python3 qt6-base-dev libpulse-dev libasound2-dev pkg-config fonts-dejavu-core)
# The tests also run the windows on a private X server, with a window manager,
# and talk to it through libxcb (its RandR extension shrinks the screen); sox
# makes the reference conversions of the start sound's test table;
# clang-format checks that the sources are as tools/format.sh has them.
TEST_PACKAGES=(doctest-dev xvfb xauth xdotool openbox libxcb1-dev libxcb-randr0-dev sox clang-format)
# Each checks installed files, or the licence headers, as distributions do;
# pulseaudio is the private sound server the sound tests stop and kill;
# valgrind watches the pictures' decoding for uninitialised pixels.
# sway (with Xwayland, wtype's keys and Qt's Wayland plugin) is the private
# Wayland desktop of tests/wayland.
OPTIONAL_TEST_PACKAGES=(desktop-file-utils appstream man-db reuse pulseaudio valgrind sway xwayland wtype qt6-wayland)
# cpack's .deb reads the program with file and takes its Depends from
# dpkg-shlibdeps (dpkg-dev); lintian checks the package.
PACKAGE_PACKAGES=(dpkg-dev file lintian)
# The Windows build, cross-compiled; its tests run under Wine on a private X
# server and sound server. Wine's own fonts hold "MS Sans Serif", and its X
# driver wants the X extensions that it only recommends; the Windows tests'
# rig closes windows from outside with xdotool.
WINDOWS_BUILD_PACKAGES=(cmake make python3 g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64)
WINDOWS_TEST_PACKAGES=(doctest-dev sox locales wine wine64 fonts-wine xvfb xdotool pulseaudio pulseaudio-utils
    libxrender1 libxrandr2 libxi6 libxcursor1 libxinerama1 libxcomposite1 libxfixes3)
# bench/run.sh's private sound servers, and the tools that record their output.
BENCHMARK_PACKAGES=(pulseaudio pulseaudio-utils pipewire pipewire-bin wireplumber pipewire-pulse dbus-daemon)

configure_and_build() { # build-dir, extra cmake arguments, then -- and targets
    local dir=$1; shift
    local options=() targets=()
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do options+=("$1"); shift; done
    [ $# -gt 0 ] && shift && targets=(--target "$@")
    cmake -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >/dev/null || return 1
    cmake --build "$dir" --parallel "$(nproc)" "${targets[@]}" || return 1
}
