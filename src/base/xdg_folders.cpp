// SPDX-License-Identifier: MIT
#include "base/xdg_folders.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "base/ascii.h"
#include "base/file_io.h"

namespace quillomar::base::xdg {
namespace {

// Finds the desktop's folders in two steps: the environment is first copied into an Environment
// value, and the folder functions then work from that value and from text handed to them, reading
// no variables themselves. The base directories go through base_directory, which prefers an
// absolute value and otherwise builds a path under the home. For the user folders, the caller
// passes the text from read_user_dirs to user_folder, which searches it line by line and falls
// back to an English name under the home. Paths are handled as text: nothing here checks that a
// folder exists or creates it.
constexpr std::size_t kUserDirsLimit = 64 * 1024;

bool is_absolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// getpwuid_r answers 0 with a null result when the account has no entry, so both are checked.
// pw_dir points into buffer, so the path must be copied into the returned string before buffer
// goes away.
std::string account_home() {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir) return {};
  return found->pw_dir;
}

// The size test keeps the root: "/home/u//" becomes "/home/u", but "///" becomes "/" and not an
// empty path.
std::string without_trailing_separators(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The word of a double-quoted shell string at the start of text, and what follows it; nothing
// when the quote does not close.
std::optional<std::pair<std::string, std::string_view>> double_quoted(std::string_view text) {
  if (text.empty() || text.front() != '"') return std::nullopt;
  std::string value;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') return std::pair{value, text.substr(i + 1)};
    // A backslash before any other character stays in the value, as in a shell: "a\b" keeps all
    // three characters.
    if (c == '\\' && i + 1 < text.size() && std::string_view("\"$`\\").find(text[i + 1]) != std::string_view::npos) {
      value += text[++i];
    } else {
      value += c;
    }
  }
  return std::nullopt;
}

// The folder a line gives for key, if it is a usable line for key.
std::optional<std::string> entry_of_line(std::string_view line, std::string_view key, std::string_view home) {
  line = trimmed_front(line);
  // This is a prefix test only. With key XDG_DOWNLOAD_DIR, a line for XDG_DOWNLOAD_DIRS passes
  // here and is turned away below, where "S" stands in place of "=".
  if (!line.starts_with(key)) return std::nullopt;
  line = trimmed_front(line.substr(key.size()));
  if (!line.starts_with('=')) return std::nullopt;
  auto quoted = double_quoted(trimmed_front(line.substr(1)));
  if (!quoted) return std::nullopt;
  // After the closing quote: blanks, then the end or a comment (a "#" right after the quote
  // would continue the word).
  const std::string_view after = quoted->second;
  const std::string_view rest = trimmed_front(after);
  // rest is shorter than after only when a blank was trimmed, so "/a" # x is taken and "/a"#x is
  // not.
  const bool comment = rest.starts_with('#') && rest.size() < after.size();
  if (!rest.empty() && rest != "\r" && !comment) return std::nullopt;
  const std::string& value = quoted->first;
  // The name must end after five characters: "$HOME/Docs" takes the home plus "/Docs", while
  // "$HOMEWORK/x" is not expanded and, not being absolute, gives nothing.
  if (value.starts_with("$HOME") && (value.size() == 5 || value[5] == '/')) {
    if (!is_absolute(home)) return std::nullopt;
    return without_trailing_separators(std::string(home) + value.substr(5));
  }
  if (is_absolute(value)) return without_trailing_separators(value);
  return std::nullopt;
}

}  // namespace

Environment Environment::of_process() {
  Environment env;
  env.home = variable("HOME");
  if (!is_absolute(env.home)) env.home = account_home();
  env.config_home = variable("XDG_CONFIG_HOME");
  env.data_home = variable("XDG_DATA_HOME");
  env.cache_home = variable("XDG_CACHE_HOME");
  env.state_home = variable("XDG_STATE_HOME");
  env.runtime_dir = variable("XDG_RUNTIME_DIR");
  return env;
}

std::optional<std::string> base_directory(std::string_view value, std::string_view home, std::string_view fallback) {
  if (is_absolute(value)) return without_trailing_separators(std::string(value));
  if (!is_absolute(home)) return std::nullopt;
  std::string folder = without_trailing_separators(std::string(home));
  // A home of "/" already ends in its separator; adding another would give "//.config".
  if (folder != "/") folder += '/';
  return without_trailing_separators(folder + std::string(fallback));
}

std::optional<std::string> config_home(const Environment& env) {
  return base_directory(env.config_home, env.home, ".config");
}
std::optional<std::string> data_home(const Environment& env) {
  return base_directory(env.data_home, env.home, ".local/share");
}
std::optional<std::string> cache_home(const Environment& env) { return base_directory(env.cache_home, env.home, ".cache"); }
std::optional<std::string> state_home(const Environment& env) {
  return base_directory(env.state_home, env.home, ".local/state");
}
std::optional<std::string> runtime_dir(const Environment& env) {
  if (!is_absolute(env.runtime_dir)) return std::nullopt;
  return without_trailing_separators(env.runtime_dir);
}

std::optional<std::string> user_dirs_entry(std::string_view text, std::string_view key, std::string_view home) {
  std::optional<std::string> found;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (auto entry = entry_of_line(text.substr(0, end), key, home)) found = std::move(entry);
    // The last line may lack a line feed. The npos case is split off because npos + 1 wraps to 0,
    // which would read the same line forever.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return found;
}

std::string read_user_dirs(const Environment& env) {
  const std::optional<std::string> config = config_home(env);
  if (!config) return {};
  const int fd = ::open((*config + "/user-dirs.dirs").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text(kUserDirsLimit, '\0');
  text.resize(read_up_to(fd, text.data(), kUserDirsLimit).bytes);
  ::close(fd);
  return text;
}

std::optional<std::string> user_folder(const Environment& env, std::string_view user_dirs_text, std::string_view key,
                                       std::string_view english) {
  if (auto entry = user_dirs_entry(user_dirs_text, key, env.home)) return entry;
  // The empty value is not absolute, so base_directory goes straight to the home.
  return base_directory("", env.home, english);
}

}  // namespace quillomar::base::xdg
