# SPDX-FileCopyrightText: 2026 The Lumarek developers
# SPDX-License-Identifier: MIT
# Read by cpack once for each generator it runs.
if(CPACK_GENERATOR STREQUAL "DEB")
    set(CPACK_INSTALL_PREFIX /usr)
    set(CPACK_CUSTOM_INSTALL_VARIABLES "LUMAREK_DEBIAN_PACKAGE=ON")
endif()
