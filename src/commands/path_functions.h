// SPDX-License-Identifier: MIT
// Paths for pages: the base directories of the desktop, found by the XDG base directory and user
// directory rules from the environment's values, and the taking apart and putting together of
// POSIX paths. Everything but read_path_environment is a pure function of its arguments.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

namespace quillomar::commands::paths {

using base::Error;
using base::Result;

// The values the base directories are found from. Empty means unset.
struct PathEnvironment {
  std::string home;             // HOME
  std::string xdg_data_home;    // XDG_DATA_HOME
  std::string xdg_config_home;  // XDG_CONFIG_HOME
  std::string xdg_cache_home;   // XDG_CACHE_HOME
  std::string xdg_state_home;   // XDG_STATE_HOME
  std::string xdg_runtime_dir;  // XDG_RUNTIME_DIR
  std::string tmpdir;           // TMPDIR
  std::string user_dirs;        // the text of the user directories file, user-dirs.dirs
  std::string cwd;              // the process's working directory
};

// Reads the values of this process: the variables, HOME falling back to the account's home
// directory, the user directories file under the configuration directory (its first 64 KiB) and
// the working directory. Any thread.
PathEnvironment read_path_environment();

// The names of the base directories, in the order the documentation lists them.
std::span<const std::string_view> base_directory_names();

// The base directory called name for the application with this identifier, by these rules:
// - a variable of the XDG rules counts only when it holds an absolute path; otherwise its
//   default under HOME stands in;
// - "desktop", "documents", … come from the user directories file ("$HOME/…" or absolute
//   quoted values), else HOME followed by the English name ("Desktop", "Documents", …);
// - "temp" is TMPDIR when it is absolute, else "/tmp";
// - "runtime" has no default.
// The answer is normalised and has no trailing separator. An Error for an unknown name, a missing
// runtime directory, or a HOME that is not an absolute path when the answer needs it.
Result<std::string> base_directory(std::string_view name, const PathEnvironment& env,
                                   std::string_view identifier);

// Folds "." and ".." segments and repeated separators; keeps a leading "/" and a trailing one;
// ".." above the root stays at the root, above a relative start it is kept. "" gives ".".
std::string normalize(std::string_view path);

// The non-empty parts joined with "/" and normalised; "." when every part is empty.
std::string join(std::span<const std::string> parts);

// The parts taken from the last one backwards until one is absolute, in front of cwd when none is;
// normalised, without a trailing separator (except the root itself).
std::string resolve(std::span<const std::string> parts, std::string_view cwd);

// The path without its last segment and without the separators before it: "/a/b" -> "/a",
// "/a" -> "/", "a" -> ".", "" -> ".". Trailing separators are no segment: "/a/b/" -> "/a".
std::string dirname(std::string_view path);

// The last segment, without trailing separators: "/a/b/" -> "b", "/" -> "". When suffix is given
// and the segment ends with it (and is longer), the suffix is cut off.
std::string basename(std::string_view path, std::string_view suffix = {});

// The last segment's extension: from its last "." when something other than dots stands before
// that dot; "" otherwise. "a.tar.gz" -> ".gz", ".bashrc" -> "", "a." -> ".".
std::string extname(std::string_view path);

bool is_absolute(std::string_view path);

}  // namespace quillomar::commands::paths
