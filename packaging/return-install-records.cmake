# SPDX-FileCopyrightText: 2026 The Lumarek developers
# SPDX-License-Identifier: MIT
# Run by cmake --install after everything else: a sudo install from a user's
# build folder leaves what it writes there (the records the uninstall reads,
# the menu entry made for its prefix) owned by root, and the user's own
# install or uninstall from that folder could not write them again. They go
# back to the build folder's owner; CMake writes its manifest last, into the
# file made here, which keeps its owner.
cmake_policy(VERSION 3.25)
if(NOT CMAKE_HOST_UNIX)
    return()
endif()
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND stat -c %u "${LUMAREK_BUILD_DIR}" OUTPUT_VARIABLE owner OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT uid STREQUAL "0" OR owner STREQUAL "0" OR owner STREQUAL "")
    return()
endif()
if(CMAKE_INSTALL_COMPONENT)
    set(suffix "_${CMAKE_INSTALL_COMPONENT}")
endif()
set(records)
foreach(name install_manifest install_folders install_destdir)
    set(record "${LUMAREK_BUILD_DIR}/${name}${suffix}.txt")
    if(NOT EXISTS "${record}")
        file(TOUCH "${record}")
    endif()
    list(APPEND records "${record}")
endforeach()
if(EXISTS "${LUMAREK_BUILD_DIR}/packaging/install")
    list(APPEND records "${LUMAREK_BUILD_DIR}/packaging/install")
endif()
execute_process(COMMAND chown -R --reference=${LUMAREK_BUILD_DIR} ${records} COMMAND_ERROR_IS_FATAL ANY)
