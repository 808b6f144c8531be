// SPDX-License-Identifier: MIT
// The one reader of the desktop's folders: the XDG base directories ($XDG_CONFIG_HOME and the
// rest, with their defaults under the home) and the user folders of user-dirs.dirs
// (XDG_DOWNLOAD_DIR and the rest). Every part of the program that needs one of them asks here, so
// that all of them name the same folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillomar::base::xdg {

// The values the folders are found from; empty means unset.
struct Environment {
  std::string home{};          // HOME
  std::string config_home{};   // XDG_CONFIG_HOME
  std::string data_home{};     // XDG_DATA_HOME
  std::string cache_home{};    // XDG_CACHE_HOME
  std::string state_home{};    // XDG_STATE_HOME
  std::string runtime_dir{};   // XDG_RUNTIME_DIR

  // This process's values; HOME falls back to the account's home directory when it is not an
  // absolute path.
  static Environment of_process();
};

// A base directory: value when it is an absolute path (a relative one is ignored, as the base
// directory rules say), else home joined with fallback (".config"). Nothing when that needs a home
// that is not an absolute path either. Trailing separators are dropped.
std::optional<std::string> base_directory(std::string_view value, std::string_view home, std::string_view fallback);

std::optional<std::string> config_home(const Environment& env);  // XDG_CONFIG_HOME, ~/.config
std::optional<std::string> data_home(const Environment& env);    // XDG_DATA_HOME, ~/.local/share
std::optional<std::string> cache_home(const Environment& env);   // XDG_CACHE_HOME, ~/.cache
std::optional<std::string> state_home(const Environment& env);   // XDG_STATE_HOME, ~/.local/state
// XDG_RUNTIME_DIR when absolute; there is no default.
std::optional<std::string> runtime_dir(const Environment& env);

// The value of key ("XDG_DOWNLOAD_DIR") in the text of a user-dirs.dirs file, as its shell reading
// gives it: lines KEY="$HOME/path" or KEY="/path" (blanks around "=" allowed), backslash escaping
// " $ ` and \ inside the quotes, nothing but blanks or a "#" comment after them; "#" lines are
// comments. "$HOME" is replaced by home. Other forms (a relative path, a missing quote) are
// ignored; the last usable line counts. Trailing separators are dropped.
std::optional<std::string> user_dirs_entry(std::string_view text, std::string_view key, std::string_view home);

// The text of <config home>/user-dirs.dirs (its first 64 KiB); empty when it cannot be read.
std::string read_user_dirs(const Environment& env);

// A user folder: key's entry in user_dirs_text, else home joined with english ("Downloads").
// Nothing when the home is needed and not an absolute path.
std::optional<std::string> user_folder(const Environment& env, std::string_view user_dirs_text, std::string_view key,
                                       std::string_view english);

}  // namespace quillomar::base::xdg
