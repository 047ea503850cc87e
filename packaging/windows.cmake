# SPDX-FileCopyrightText: 2026 The Lumarek developers
# SPDX-License-Identifier: MIT
# The Windows zip: lumarek.exe, its three data files and README.txt side by
# side, to be unzipped anywhere. The program finds its files in the folder
# it is started in, or else in its own.
install(TARGETS lumarek RUNTIME DESTINATION .)
install(FILES
    ${PROJECT_SOURCE_DIR}/data/nesviti.bmp
    ${PROJECT_SOURCE_DIR}/data/sviti.bmp
    ${PROJECT_SOURCE_DIR}/data/start.wav
    DESTINATION .)
# Notepad before Windows 10 1809 shows a file of bare line feeds as one line.
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/README-windows.txt.in ${CMAKE_CURRENT_BINARY_DIR}/README.txt
    @ONLY NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME lumarek-${PROJECT_VERSION}-windows-x64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
include(${CMAKE_CURRENT_SOURCE_DIR}/cpack.cmake)
