# SPDX-FileCopyrightText: 2026 The Lumarek developers
# SPDX-License-Identifier: MIT

# A delay-import library for one system DLL, made from the toolchain's own
# import library: every function it names, imported from DLL at first call.
#   cmake -DNM=... -DDLLTOOL=... -DIMPORT=libx.a -DDLL=x.dll -DOUT=dir/libx.a -P delay_import.cmake
execute_process(COMMAND ${NM} -g --defined-only ${IMPORT} OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "[0-9a-fA-F]+ T [A-Za-z_][A-Za-z0-9_@]*" functions "${symbols}")
set(def "LIBRARY ${DLL}\nEXPORTS\n")
foreach(function IN LISTS functions)
    string(REGEX REPLACE "^[0-9a-fA-F]+ T " "" name "${function}")
    string(APPEND def "    ${name}\n")
endforeach()
file(WRITE ${OUT}.def "${def}")
execute_process(COMMAND ${DLLTOOL} --input-def ${OUT}.def --output-delaylib ${OUT} --dllname ${DLL}
    COMMAND_ERROR_IS_FATAL ANY)
