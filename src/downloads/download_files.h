// SPDX-License-Identifier: MIT
// Files of downloads: the partial file of a running download and the final file it becomes.
#pragma once

#include <functional>
#include <string>

#include "base/result.h"

namespace quillomar::downloads {

// Creates directory and its missing parents (mode 0755 less the umask).
base::Status make_directories(const std::string& directory);

// Whether anything (a file, a folder, a link, even a broken one) has this path.
bool path_taken(const std::string& path);

// Picks the name a new download of (safe) name gets in directory: the first numbered form of it
// for which neither the name nor its partial files exist and reserved (names of running downloads)
// answers false.
std::string pick_download_name(const std::string& directory, const std::string& name,
                               const std::function<bool(const std::string&)>& reserved);

// Moves the finished partial file to "<directory>/<name>", or to the next free numbered form of
// name when something has taken it meanwhile: never over an existing file. Answers the final path.
base::Result<std::string> move_into_place(const std::string& partial_path, const std::string& directory,
                                           const std::string& name);

}  // namespace quillomar::downloads
