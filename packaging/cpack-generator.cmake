# SPDX-FileCopyrightText: 2026 The Lumarek developers
# SPDX-License-Identifier: MIT
# Read by cpack once for each generator it runs.
if(CPACK_GENERATOR STREQUAL "DEB")
    set(CPACK_INSTALL_PREFIX /usr)
    set(CPACK_CUSTOM_INSTALL_VARIABLES "LUMAREK_DEBIAN_PACKAGE=ON")
    # Without file cpack stops with a riddle, and without dpkg-shlibdeps it
    # makes a package with no Depends at all: stop first, and say what helps.
    find_program(LUMAREK_FILE_PROGRAM file)
    find_program(LUMAREK_SHLIBDEPS_PROGRAM dpkg-shlibdeps)
    if(NOT LUMAREK_FILE_PROGRAM OR NOT LUMAREK_SHLIBDEPS_PROGRAM)
        message(FATAL_ERROR "The .deb needs file and dpkg-shlibdeps: sudo apt-get install file dpkg-dev")
    endif()
endif()
