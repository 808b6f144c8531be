# SPDX-License-Identifier: MIT
# The macOS application bundle, for a build on a Mac:
#   Quillomar.app/Contents/Info.plist
#   Quillomar.app/Contents/MacOS/quillomar-desktop         the executable
#   Quillomar.app/Contents/MacOS/libquillomar-shell-qt.so  the Qt backend, loaded from beside it
#   Quillomar.app/Contents/Resources/icon.icns
# The bundle is laid out here rather than through MACOSX_BUNDLE, which names the bundle after the
# executable (quillomar-desktop.app) where the bundle must be named after the product.

include("${CMAKE_CURRENT_LIST_DIR}/info_plist.cmake")
quillomar_read_identity("${QUILLOMAR_SETTINGS_HEADER}")

set(QUILLOMAR_BUNDLE "${CMAKE_BINARY_DIR}/${QUILLOMAR_ProductName}.app")
set(contents "${QUILLOMAR_BUNDLE}/Contents")
# The generator expression keeps multi-configuration generators from adding a folder per configuration.
set_target_properties(quillomar-desktop PROPERTIES RUNTIME_OUTPUT_DIRECTORY "$<1:${contents}/MacOS>")
set_target_properties(quillomar_shell_qt PROPERTIES LIBRARY_OUTPUT_DIRECTORY "$<1:${contents}/MacOS>")
quillomar_render_info_plist("${contents}/Info.plist")
configure_file("${CMAKE_CURRENT_LIST_DIR}/../../icons/icon.icns" "${contents}/Resources/icon.icns" COPYONLY)

install(DIRECTORY "${QUILLOMAR_BUNDLE}" DESTINATION "." USE_SOURCE_PERMISSIONS)
