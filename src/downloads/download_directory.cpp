// SPDX-License-Identifier: MIT
#include "downloads/download_directory.h"

#include <sstream>

#include "base/replace_file.h"

namespace quillomar::downloads {
namespace {

constexpr std::string_view kKey = "XDG_DOWNLOAD_DIR=";

// The value of a double-quoted shell word: backslash escapes " $ ` and \; nothing when the quote
// does not close or something follows it.
std::optional<std::string> unquote(std::string_view word) {
  if (word.size() < 2 || word.front() != '"') return std::nullopt;
  std::string value;
  for (std::size_t i = 1; i < word.size(); ++i) {
    const char c = word[i];
    if (c == '"') {
      if (i + 1 != word.size()) return std::nullopt;
      return value;
    }
    if (c == '\\' && i + 1 < word.size() && std::string_view("\"$`\\").find(word[i + 1]) != std::string_view::npos) {
      value += word[++i];
    } else {
      value += c;
    }
  }
  return std::nullopt;
}

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

std::optional<std::string> user_dirs_download_dir(std::string_view file_text, std::string_view home) {
  std::optional<std::string> found;
  std::istringstream lines{std::string(file_text)};
  for (std::string raw; std::getline(lines, raw);) {
    const std::string_view line = trim(raw);
    if (!line.starts_with(kKey)) continue;
    auto value = unquote(line.substr(kKey.size()));
    if (!value) continue;
    if (value->starts_with("$HOME") && (value->size() == 5 || (*value)[5] == '/')) {
      found = std::string(home) + value->substr(5);
    } else if (value->starts_with('/')) {
      found = *value;
    }
  }
  // "$HOME/" names the home itself; a trailing slash is dropped so that names join cleanly.
  while (found && found->size() > 1 && found->ends_with('/')) found->pop_back();
  return found;
}

std::string download_directory(const std::string& home, const std::string& config_home) {
#ifndef __APPLE__
  const std::string config = config_home.empty() ? home + "/.config" : config_home;
  if (auto text = base::read_whole_file(config + "/user-dirs.dirs")) {
    if (auto dir = user_dirs_download_dir(*text, home); dir && !dir->empty()) return *dir;
  }
#else
  (void)config_home;
#endif
  return home + "/Downloads";
}

}  // namespace quillomar::downloads
