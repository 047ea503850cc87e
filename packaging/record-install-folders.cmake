# SPDX-FileCopyrightText: 2026 The Lumarek developers
# SPDX-License-Identifier: MIT
# Run by cmake --install before anything is installed: notes, beside CMake's
# own install_manifest.txt, each folder of LUMAREK_INSTALL_FOLDERS (relative
# to the prefix, or absolute) and above it that is not there yet, so that the
# uninstall removes the folders this install makes and no other. The notes of
# earlier installs from this build are kept. CMake's manifest names the
# files without DESTDIR, so the DESTDIR of this install is noted too
# (install_destdir.txt), for the uninstall to remove the staged tree and not
# the real one.
cmake_policy(VERSION 3.25)
if(CMAKE_INSTALL_COMPONENT)
    set(notes "${LUMAREK_BUILD_DIR}/install_folders_${CMAKE_INSTALL_COMPONENT}.txt")
    set(destdir_note "${LUMAREK_BUILD_DIR}/install_destdir_${CMAKE_INSTALL_COMPONENT}.txt")
else()
    set(notes "${LUMAREK_BUILD_DIR}/install_folders.txt")
    set(destdir_note "${LUMAREK_BUILD_DIR}/install_destdir.txt")
endif()
file(WRITE "${destdir_note}" "$ENV{DESTDIR}")
set(made)
if(EXISTS "${notes}")
    file(STRINGS "${notes}" made)
endif()
foreach(folder IN LISTS LUMAREK_INSTALL_FOLDERS)
    if(NOT IS_ABSOLUTE "${folder}")
        set(folder "${CMAKE_INSTALL_PREFIX}/${folder}")
    endif()
    set(folder "$ENV{DESTDIR}${folder}")
    cmake_path(NORMAL_PATH folder)
    string(REGEX REPLACE "(.)/$" "\\1" folder "${folder}")
    while(NOT IS_DIRECTORY "${folder}" AND NOT EXISTS "${folder}")
        list(APPEND made "${folder}")
        cmake_path(GET folder PARENT_PATH parent)
        if(parent STREQUAL folder)
            break()
        endif()
        set(folder "${parent}")
    endwhile()
endforeach()
list(REMOVE_DUPLICATES made)
list(JOIN made "\n" text)
file(WRITE "${notes}" "${text}\n")
