// SPDX-License-Identifier: MIT
// Where downloads are saved: the user's download directory of the desktop.
#pragma once

#include <string>

#include "base/xdg_folders.h"

namespace quillomar::downloads {

// The download directory, the folder pages are told as "downloads" too: on Linux and the other
// XDG desktops, XDG_DOWNLOAD_DIR of the user-dirs.dirs file in the configuration folder, else
// "<home>/Downloads"; on macOS "<home>/Downloads". Reads the file; does not create anything.
std::string download_directory(const base::xdg::Environment& env);

}  // namespace quillomar::downloads
