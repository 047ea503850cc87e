# SPDX-FileCopyrightText: 2026 The Lumarek developers
# SPDX-License-Identifier: MIT
# The Windows zip: one folder, lumarek-<version>, with lumarek.exe, its three
# data files and README.txt side by side, to be unzipped anywhere. The
# program finds its files in the folder it is started in, or else in its own.
set(folder lumarek-${PROJECT_VERSION})
install(TARGETS lumarek RUNTIME DESTINATION ${folder})
install(FILES
    ${PROJECT_SOURCE_DIR}/data/nesviti.bmp
    ${PROJECT_SOURCE_DIR}/data/sviti.bmp
    ${PROJECT_SOURCE_DIR}/data/start.wav
    DESTINATION ${folder})
# Notepad before Windows 10 1809 shows a file of bare line feeds as one line,
# and reads UTF-8 without a byte-order mark as the system's code page.
string(ASCII 239 187 191 bom)
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/README-windows.txt.in readme)
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/README.txt CONTENT "${bom}${readme}" @ONLY NEWLINE_STYLE CRLF)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/README-windows.txt.in)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt DESTINATION ${folder})

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME lumarek-${PROJECT_VERSION}-windows-x64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
include(${CMAKE_CURRENT_SOURCE_DIR}/cpack.cmake)
