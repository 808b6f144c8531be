// SPDX-License-Identifier: MIT
#include "downloads/download_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/stat.h>

#include "downloads/download_name.h"

namespace quillomar::downloads {
namespace {

// rename that fails with EEXIST instead of replacing an existing target.
int rename_no_replace(const std::string& from, const std::string& to) {
#if defined(__linux__)
  // The target is tested and the file renamed in one step, so a file that appears in between is
  // not replaced.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // File systems without RENAME_NOREPLACE answer EINVAL; a checked rename stands in there.
  if (errno != EINVAL) return -1;
#elif defined(__APPLE__)
  if (::renamex_np(from.c_str(), to.c_str(), RENAME_EXCL) == 0) return 0;
  if (errno != ENOTSUP) return -1;
#endif
  if (path_taken(to)) {
    // Set by hand because move_into_place recognises a taken name by EEXIST alone.
    errno = EEXIST;
    return -1;
  }
  return std::rename(from.c_str(), to.c_str());
}

}  // namespace

base::Status make_directories(const std::string& directory) {
  std::error_code error;
  // A directory that already exists is no error here.
  std::filesystem::create_directories(directory, error);
  if (error) return base::Error{"cannot create " + directory + ": " + error.message()};
  return {};
}

bool path_taken(const std::string& path) {
  struct stat info {};
  // Only ENOENT shows that the path is free; after another failure, such as a missing search
  // permission, it counts as taken.
  return ::lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

std::string pick_download_name(const std::string& directory, const std::string& name,
                               const std::function<bool(const std::string&)>& reserved) {
  return free_download_name(name, [&](const std::string& candidate) {
    const std::string path = directory + "/" + candidate;
    const std::string partial = path + std::string(kPartialEnding);
    // For "a.pdf" the names looked up are "a.pdf", "a.pdf.part", "a.pdf.part.download" and
    // "a.pdf.part.kept"; one hit is enough to go on to "a (1).pdf".
    return reserved(candidate) || path_taken(path) || path_taken(partial) ||
           path_taken(partial + std::string(kEnginePartialEnding)) ||
           path_taken(partial + std::string(kEarlierKeptPartEnding));
  });
}

base::Result<std::string> move_into_place(const std::string& partial_path, const std::string& directory,
                                           const std::string& name) {
  // Each number is put on the original name, so after "a (1).pdf" comes "a (2).pdf", not "a (1)
  // (2).pdf".
  for (int n = 0; n <= 10000; ++n) {
    const std::string target = directory + "/" + (n == 0 ? name : numbered_name(name, n));
    if (rename_no_replace(partial_path, target) == 0) return target;
    // Another number helps only against a taken name; a different failure, such as a missing
    // partial file, ends the search at once.
    if (errno != EEXIST) return base::Error{std::strerror(errno)};
  }
  return base::Error{"no free name for " + name};
}

}  // namespace quillomar::downloads
