// SPDX-License-Identifier: MIT
// Where downloads are saved: the user's download directory of the desktop.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillomar::downloads {

// The XDG_DOWNLOAD_DIR entry of a user-dirs.dirs file (the format xdg-user-dirs writes: lines
// XDG_NAME_DIR="$HOME/path" or XDG_NAME_DIR="/absolute/path", shell-quoted, "#" comments), with
// "$HOME" replaced by home. Nothing when the entry is missing or not of that form (a relative
// path, an unterminated quote). The last entry wins, as when the shell sources the file.
std::optional<std::string> user_dirs_download_dir(std::string_view file_text, std::string_view home);

// The download directory: on Linux and the other XDG desktops, XDG_DOWNLOAD_DIR of
// "<config_home>/user-dirs.dirs" (config_home is XDG_CONFIG_HOME, "<home>/.config" when empty),
// else "<home>/Downloads"; on macOS "<home>/Downloads". Reads the file; does not create anything.
std::string download_directory(const std::string& home, const std::string& config_home);

}  // namespace quillomar::downloads
