# SPDX-FileCopyrightText: 2026 The Lumarek developers
# SPDX-License-Identifier: MIT
# Removes what the last install from this build wrote, as listed in MANIFEST
# (CMake's install_manifest.txt), and then each folder that an install from
# this build made (install_folders.txt beside it) once it is empty. A folder
# that was there before, or that holds anything else, stays.
#   cmake -DMANIFEST=build/install_manifest.txt -P uninstall.cmake
cmake_policy(VERSION 3.25)
if(NOT EXISTS "${MANIFEST}")
    message(FATAL_ERROR "Nothing to uninstall: ${MANIFEST} is not there (no install from this build).")
endif()
file(STRINGS "${MANIFEST}" files)
foreach(file IN LISTS files)
    if(IS_SYMLINK "${file}" OR EXISTS "${file}")
        if(IS_DIRECTORY "${file}" AND NOT IS_SYMLINK "${file}")
            continue()
        endif()
        message(STATUS "Removing ${file}")
        file(REMOVE "${file}")
    endif()
endforeach()

string(REGEX REPLACE "install_manifest([^/]*)\\.txt$" "install_folders\\1.txt" notes "${MANIFEST}")
if(NOT EXISTS "${notes}")
    return()
endif()
file(STRINGS "${notes}" folders)
# The deepest first, so that a folder is empty once its own folders are gone.
list(SORT folders ORDER DESCENDING)
set(kept)
foreach(folder IN LISTS folders)
    if(NOT IS_DIRECTORY "${folder}" OR IS_SYMLINK "${folder}")
        continue()
    endif()
    file(GLOB inside LIST_DIRECTORIES true "${folder}/*" "${folder}/.*")
    if(inside)
        list(APPEND kept "${folder}")
    else()
        message(STATUS "Removing ${folder}/")
        file(REMOVE_RECURSE "${folder}")
    endif()
endforeach()
if(kept)
    list(JOIN kept "\n" text)
    file(WRITE "${notes}" "${text}\n")
else()
    file(REMOVE "${notes}")
endif()
