# SPDX-License-Identifier: MIT
# The application's identity as the program itself carries it in its built-in configuration, so
# the package, the desktop entry, the metadata and the macOS bundle say exactly what the running
# program reports.

# Sets QUILLOMAR_<Key> in the caller's scope for each identity key of the settings header:
# ProductName, Version, Identifier, PackageName, Description, Authors; and QUILLOMAR_AuthorsName /
# QUILLOMAR_AuthorsEmail, the two halves of the "Name <e-mail>" authors line.
function(quillomar_read_identity settings_header)
  file(READ "${settings_header}" text)
  foreach(key IN ITEMS ProductName Version Identifier PackageName Description Authors)
    # The space before "k" keeps kVersion from matching kShellVersion.
    if(NOT text MATCHES "std::string_view k${key} = \"([^\"]*)\";")
      message(FATAL_ERROR "${settings_header} holds no k${key} text")
    endif()
    set(QUILLOMAR_${key} "${CMAKE_MATCH_1}" PARENT_SCOPE)
    set(value_${key} "${CMAKE_MATCH_1}")
  endforeach()
  if(NOT value_Authors MATCHES "^(.+) <([^<>]+@[^<>]+)>$")
    message(FATAL_ERROR "the authors line \"${value_Authors}\" is not of the form: Name <e-mail>")
  endif()
  set(QUILLOMAR_AuthorsName "${CMAKE_MATCH_1}" PARENT_SCOPE)
  set(QUILLOMAR_AuthorsEmail "${CMAKE_MATCH_2}" PARENT_SCOPE)
endfunction()
