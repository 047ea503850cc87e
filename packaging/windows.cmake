# SPDX-FileCopyrightText: 2026 The Lumarek developers
# SPDX-License-Identifier: MIT
# The Windows zip: one folder, lumarek-<version>, with lumarek.exe, its three
# data files, README.txt, LICENSE.txt and THIRD-PARTY-NOTICES.txt side by
# side, to be unzipped anywhere. The program finds its files in the folder it
# is started in, or else in its own.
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

# MIT asks for its notice with every copy; so do the licences of what
# MinGW links into lumarek.exe: its C runtime and winpthreads (the mingw-w64
# project) and GCC's libstdc++, libgcc and libssp (GPL 3 with the GCC
# Runtime Library Exception). Debian's packages of the cross compiler hold
# their texts; another MinGW names its own.
# Written as they are (file(CONFIGURE) would expand what looks like a
# variable in them), with Windows line ends.
function(lumarek_windows_text file text)
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE ${file} "${bom}${text}")
endfunction()
file(READ ${PROJECT_SOURCE_DIR}/LICENSES/MIT.txt licence)
lumarek_windows_text(${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt "${licence}")
if(MINGW)
    set(notices)
    foreach(package mingw-w64-x86-64-dev gcc-mingw-w64-x86-64-posix-runtime)
        if(EXISTS /usr/share/doc/${package}/copyright)
            list(APPEND notices /usr/share/doc/${package}/copyright)
        endif()
    endforeach()
    set(LUMAREK_THIRD_PARTY_NOTICES "${notices}" CACHE STRING
        "The licence texts of the runtime libraries linked into lumarek.exe (mingw-w64's, GCC's)")
    if(NOT LUMAREK_THIRD_PARTY_NOTICES)
        message(WARNING "The zip lacks the licences of the runtime linked in: "
            "name their files with -DLUMAREK_THIRD_PARTY_NOTICES=\"a;b\".")
    endif()
    string(CONCAT text "Third-party notices for lumarek.exe\n\n"
        "lumarek.exe carries, linked in, the runtime libraries of the compiler it was built with:\n"
        "the mingw-w64 C runtime and its winpthreads, and GCC's libstdc++, libgcc and libssp.\n"
        "Their copyright and licence texts follow, as the build machine's packages hold them.\n")
    foreach(notice IN LISTS LUMAREK_THIRD_PARTY_NOTICES)
        file(READ "${notice}" body)
        string(APPEND text "\n\n==== ${notice} ====\n\n${body}")
    endforeach()
    lumarek_windows_text(${CMAKE_CURRENT_BINARY_DIR}/THIRD-PARTY-NOTICES.txt "${text}")
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/THIRD-PARTY-NOTICES.txt DESTINATION ${folder})
endif()
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt DESTINATION ${folder})

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME lumarek-${PROJECT_VERSION}-windows-x64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
include(${CMAKE_CURRENT_SOURCE_DIR}/cpack.cmake)
