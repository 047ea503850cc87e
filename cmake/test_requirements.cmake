# SPDX-FileCopyrightText: 2026 The Lumarek developers
# SPDX-License-Identifier: MIT

# What the tests need beyond the program's own requirements, with the
# packages that bring it: doctest and sox (which converts the start sound's
# reference sounds) everywhere; Python 3, which draws the test files, and on
# Linux libxcb and xvfb-run for the runs on a private X server.
# Sets `out` to one line a missing piece, empty when nothing is missing.
function(lumarek_missing_test_requirements out)
    set(missing)
    find_path(DOCTEST_INCLUDE_DIR doctest/doctest.h NO_CMAKE_FIND_ROOT_PATH)
    if(NOT DOCTEST_INCLUDE_DIR)
        list(APPEND missing "doctest (Debian doctest-dev, Fedora doctest-devel, Arch doctest)")
    endif()
    find_program(SOX sox)
    if(NOT SOX)
        list(APPEND missing "sox, which makes the start sound's reference conversions (Debian, Fedora and Arch sox)")
    endif()
    if(NOT WIN32)
        find_package(Python3 COMPONENTS Interpreter QUIET)
        if(NOT Python3_Interpreter_FOUND)
            list(APPEND missing "Python 3 (Debian and Fedora python3, Arch python)")
        endif()
        find_path(XCB_INCLUDE_DIR xcb/xcb.h)
        find_library(XCB_LIBRARY xcb)
        if(NOT XCB_INCLUDE_DIR OR NOT XCB_LIBRARY)
            list(APPEND missing "libxcb (Debian libxcb1-dev, Fedora libxcb-devel, Arch libxcb)")
        endif()
        find_path(XCB_RANDR_INCLUDE_DIR xcb/randr.h)
        find_library(XCB_RANDR_LIBRARY xcb-randr)
        if(NOT XCB_RANDR_INCLUDE_DIR OR NOT XCB_RANDR_LIBRARY)
            list(APPEND missing "libxcb's RandR (Debian libxcb-randr0-dev, Fedora libxcb-devel, Arch libxcb)")
        endif()
        find_program(XVFB_RUN xvfb-run)
        if(NOT XVFB_RUN)
            list(APPEND missing "xvfb-run (Debian xvfb, Fedora xorg-x11-server-Xvfb, Arch xorg-server-xvfb)")
        endif()
    endif()
    set(${out} "${missing}" PARENT_SCOPE)
endfunction()

# The same list as one message, one piece a line.
function(lumarek_test_requirements_text missing out)
    list(JOIN missing "\n  " text)
    set(${out} "  ${text}" PARENT_SCOPE)
endfunction()
