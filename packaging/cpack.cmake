# SPDX-FileCopyrightText: 2026 The Lumarek developers
# SPDX-License-Identifier: MIT
# What every package says of itself, whatever its generator: included last,
# after the platform has named its generator (CPACK_GENERATOR) and set what
# only that generator reads. cpack then runs in the build folder.
set(CPACK_PACKAGE_NAME lumarek)
set(CPACK_PACKAGE_VENDOR "The Lumarek developers")
if(NOT CPACK_PACKAGE_CONTACT)
    set(CPACK_PACKAGE_CONTACT "The Lumarek developers")
endif()
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "The window shows five lamps. Press Start and the program counts ticks of
500 ms: every tick blinks the yellow LED, shows the tick number and beeps.
The lamps light one after another, and after a random hold they all go dark
at once while the start sound plays. The interface is in Czech.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSES/MIT.txt)
set(CPACK_STRIP_FILES ON)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack-generator.cmake)
include(CPack)
