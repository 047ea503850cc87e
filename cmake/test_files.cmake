# SPDX-FileCopyrightText: 2026 The Lumarek developers
# SPDX-License-Identifier: MIT

# Good and broken pictures and sounds for the tests, drawn by a script at build
# time into test-files/ of the calling folder's build folder, which the
# variable test_files then names.
function(lumarek_test_files target)
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    set(folder ${CMAKE_CURRENT_BINARY_DIR}/test-files)
    add_custom_command(OUTPUT ${folder}/manifest.tsv
        COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/make-test-files.py ${folder}
        DEPENDS ${PROJECT_SOURCE_DIR}/tools/make-test-files.py
        COMMENT "Writing the test pictures and sounds")
    add_custom_target(${target} ALL DEPENDS ${folder}/manifest.tsv)
    set(test_files ${folder} PARENT_SCOPE)
endfunction()
