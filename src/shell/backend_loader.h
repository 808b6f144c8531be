// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <string>

#include "shell/shell.h"

namespace quillomar::shell {

// The file name of the Qt backend library, installed beside the executable (or, in an installed
// layout, in ../lib/quillomar-desktop/ from it).
inline constexpr const char* kBackendLibrary = "libquillomar-shell-qt.so";
// The factory function the backend library exports.
inline constexpr const char* kBackendFactory = "quillomar_create_shell_backend";

// Loads the desktop backend from beside the running executable. The toolkit is loaded only here,
// so a copy that stops at the guard check never pays for it. Fatal (status 101) when the library
// cannot be loaded: one line naming the library and the loader's reason.
std::unique_ptr<Backend> load_desktop_backend();

}  // namespace quillomar::shell
