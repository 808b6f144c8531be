// SPDX-License-Identifier: MIT
#include "spelling/dictionary_folder.h"

#include <algorithm>
#include <map>
#include <system_error>

namespace quillomar::spelling {
namespace {

namespace fs = std::filesystem;

bool is_dictionary(const fs::path& path) { return path.extension() == kDictionaryExtension; }

// File name -> the dictionary it links to, the first source having a name winning.
std::map<std::string, fs::path> wanted_links(const fs::path& folder, const std::vector<fs::path>& sources) {
  std::map<std::string, fs::path> wanted;
  std::error_code error;
  const fs::path own = fs::weakly_canonical(folder, error);
  for (const fs::path& source : sources) {
    // The folder itself may be among the sources. Reading it would make its own links the wanted
    // targets, and each would then be replaced by a link to itself.
    if (source.empty() || fs::weakly_canonical(source, error) == own) continue;
    for (const fs::directory_entry& entry : fs::directory_iterator(source, error)) {
      std::error_code file_error;
      // This follows links, so a source entry that is a link counts while it leads to a regular
      // file, and a dangling one does not.
      if (is_dictionary(entry.path()) && entry.is_regular_file(file_error)) {
        // The target is made absolute because a relative one would be resolved from the link's
        // folder, not the working directory. emplace leaves a name already present as it is, which
        // lets the earlier source win.
        wanted.emplace(entry.path().filename().string(), fs::absolute(entry.path(), file_error));
      }
    }
  }
  return wanted;
}

}  // namespace

std::vector<std::string> link_dictionaries(const fs::path& folder, const std::vector<fs::path>& sources) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (!fs::is_directory(folder, error)) return {};
  const std::map<std::string, fs::path> wanted = wanted_links(folder, sources);

  // Old links go before new ones are made: the loop below skips a name that is already a link, so
  // an outdated one would keep its old target.
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    std::error_code link_error;
    if (!entry.is_symlink(link_error)) continue;
    auto found = wanted.find(entry.path().filename().string());
    // The stored target is compared as text, not resolved. If en-US.bdic leads to /a/en-US.bdic
    // but /b/en-US.bdic is wanted, it is removed here and made again below. A target that cannot
    // be read is an empty path, so that link goes too.
    if (found == wanted.end() || fs::read_symlink(entry.path(), link_error) != found->second) {
      fs::remove(entry.path(), link_error);
    }
  }
  std::vector<std::string> names;
  for (const auto& [name, target] : wanted) {
    const fs::path link = folder / name;
    std::error_code link_error;
    if (!fs::is_symlink(link, link_error)) fs::create_symlink(target, link, link_error);
    // A regular file already under this name makes create_symlink fail and stays in place. It
    // still serves as the dictionary, so its name is reported as well.
    if (fs::is_symlink(link, link_error) || fs::is_regular_file(link, link_error)) {
      names.push_back(fs::path(name).stem().string());
    }
  }
  return names;
}

}  // namespace quillomar::spelling
