# SPDX-License-Identifier: MIT
# Renders the macOS bundle's Info.plist from Info.plist.in with the application's identity.
# Included by the Apple branch of the build; also runs on its own, so the rendering can be checked
# on any machine:
#   cmake -DOUTPUT=path/Info.plist -P packaging/macos/info_plist.cmake

include("${CMAKE_CURRENT_LIST_DIR}/../identity.cmake")
set(QUILLOMAR_INFO_PLIST_TEMPLATE "${CMAKE_CURRENT_LIST_DIR}/Info.plist.in")
set(QUILLOMAR_SETTINGS_HEADER "${CMAKE_CURRENT_LIST_DIR}/../../src/config/settings.h")

function(quillomar_render_info_plist output)
  quillomar_read_identity("${QUILLOMAR_SETTINGS_HEADER}")
  # Every value lands in XML text: escape what XML gives a meaning to.
  foreach(key IN ITEMS ProductName PackageName Identifier Version)
    string(REPLACE "&" "&amp;" value "${QUILLOMAR_${key}}")
    string(REPLACE "<" "&lt;" value "${value}")
    string(REPLACE ">" "&gt;" value "${value}")
    set(QUILLOMAR_${key} "${value}")
  endforeach()
  configure_file("${QUILLOMAR_INFO_PLIST_TEMPLATE}" "${output}" @ONLY)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT OUTPUT)
    message(FATAL_ERROR "usage: cmake -DOUTPUT=path/Info.plist -P ${CMAKE_CURRENT_LIST_FILE}")
  endif()
  quillomar_render_info_plist("${OUTPUT}")
endif()
