// SPDX-License-Identifier: MIT
#include "downloads/download_directory.h"

namespace quillomar::downloads {

// Passes the text of the user-dirs settings to the folder lookup; on Apple builds that text stays
// empty, leaving the home-based default.
std::string download_directory(const base::xdg::Environment& env) {
#ifndef __APPLE__
  const std::string user_dirs = base::xdg::read_user_dirs(env);
#else
  const std::string user_dirs;
#endif
  return base::xdg::user_folder(env, user_dirs, "XDG_DOWNLOAD_DIR", "Downloads").value_or(env.home + "/Downloads");
}

}  // namespace quillomar::downloads
