// SPDX-License-Identifier: MIT
#include "commands/path_functions.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <vector>

namespace quillomar::shell::paths {
namespace {

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string account_home() {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir) return {};
  return found->pw_dir;
}

std::string working_directory() {
  std::vector<char> buffer(4096);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE || buffer.size() > (1u << 20)) return {};
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

// The start of a file, up to limit bytes; empty when it cannot be read.
std::string read_start(const std::string& path, std::size_t limit) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text(limit, '\0');
  std::size_t filled = 0;
  while (filled < limit) {
    ssize_t n = ::read(fd, text.data() + filled, limit - filled);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    filled += std::size_t(n);
  }
  ::close(fd);
  text.resize(filled);
  return text;
}

// A variable of the XDG rules counts only when it is an absolute path.
std::optional<std::string> usable(const std::string& value) {
  if (is_absolute(value)) return normalize(value);
  return std::nullopt;
}

std::string without_trailing_separator(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

Result<std::string> home_of(const PathEnvironment& env) {
  if (!is_absolute(env.home)) return Error{"the home directory is unknown: HOME is not an absolute path"};
  return without_trailing_separator(normalize(env.home));
}

Result<std::string> under_home(const PathEnvironment& env, const std::string& xdg_value, std::string_view fallback) {
  if (auto value = usable(xdg_value)) return without_trailing_separator(*value);
  auto home = home_of(env);
  if (!home) return home.error();
  return without_trailing_separator(normalize(home.value() + "/" + std::string(fallback)));
}

struct UserDirectory {
  std::string_view name;     // "downloads"
  std::string_view key;      // "XDG_DOWNLOAD_DIR"
  std::string_view english;  // "Downloads"
};

constexpr std::array<UserDirectory, 8> kUserDirectories = {{
    {"desktop", "XDG_DESKTOP_DIR", "Desktop"},
    {"documents", "XDG_DOCUMENTS_DIR", "Documents"},
    {"downloads", "XDG_DOWNLOAD_DIR", "Downloads"},
    {"music", "XDG_MUSIC_DIR", "Music"},
    {"pictures", "XDG_PICTURES_DIR", "Pictures"},
    {"public", "XDG_PUBLICSHARE_DIR", "Public"},
    {"templates", "XDG_TEMPLATES_DIR", "Templates"},
    {"videos", "XDG_VIDEOS_DIR", "Videos"},
}};

// The value of key in the user directories file: lines of the form KEY="$HOME/path" or
// KEY="/path", with backslash escapes inside the quotes; "#" starts a comment line. The last
// usable line for the key counts. The value is given as written, with "$HOME" still in front.
std::optional<std::string> user_directory_entry(std::string_view text, std::string_view key) {
  std::optional<std::string> found;
  while (!text.empty()) {
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.substr(0, key.size()) != key) continue;
    line.remove_prefix(key.size());
    if (line.substr(0, 2) != "=\"") continue;
    line.remove_prefix(2);
    std::string value;
    bool closed = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) {
        value += line[++i];
      } else if (line[i] == '"') {
        closed = true;
        break;
      } else {
        value += line[i];
      }
    }
    if (!closed) continue;
    bool from_home = value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/');
    if (from_home || is_absolute(value)) found = std::move(value);
  }
  return found;
}

Result<std::string> user_directory(const PathEnvironment& env, const UserDirectory& dir) {
  auto entry = user_directory_entry(env.user_dirs, dir.key);
  if (entry && is_absolute(*entry)) return without_trailing_separator(normalize(*entry));
  auto home = home_of(env);
  if (!home) return home.error();
  std::string rest = entry ? entry->substr(5) : "/" + std::string(dir.english);
  return without_trailing_separator(normalize(home.value() + rest));
}

constexpr std::array<std::string_view, 22> kNames = {
    "home",    "data",      "local_data", "config",    "cache",   "state",    "runtime",   "temp",
    "font",    "desktop",   "documents",  "downloads", "music",   "pictures", "public",    "templates",
    "videos",  "app_data",  "app_local_data", "app_config", "app_cache", "app_log",
};

Result<std::string> general_directory(std::string_view name, const PathEnvironment& env) {
  if (name == "home") return home_of(env);
  if (name == "data" || name == "local_data") return under_home(env, env.xdg_data_home, ".local/share");
  if (name == "config") return under_home(env, env.xdg_config_home, ".config");
  if (name == "cache") return under_home(env, env.xdg_cache_home, ".cache");
  if (name == "state") return under_home(env, env.xdg_state_home, ".local/state");
  if (name == "font") {
    auto data = under_home(env, env.xdg_data_home, ".local/share");
    if (!data) return data;
    return data.value() + "/fonts";
  }
  if (name == "runtime") {
    if (auto value = usable(env.xdg_runtime_dir)) return without_trailing_separator(*value);
    return Error{"there is no runtime directory: XDG_RUNTIME_DIR is not an absolute path"};
  }
  if (name == "temp") return without_trailing_separator(usable(env.tmpdir).value_or("/tmp"));
  for (const auto& dir : kUserDirectories) {
    if (dir.name == name) return user_directory(env, dir);
  }
  return Error{"unknown base directory \"" + std::string(name) + "\""};
}

}  // namespace

PathEnvironment read_path_environment() {
  PathEnvironment env;
  env.home = variable("HOME");
  if (!is_absolute(env.home)) env.home = account_home();
  env.xdg_data_home = variable("XDG_DATA_HOME");
  env.xdg_config_home = variable("XDG_CONFIG_HOME");
  env.xdg_cache_home = variable("XDG_CACHE_HOME");
  env.xdg_state_home = variable("XDG_STATE_HOME");
  env.xdg_runtime_dir = variable("XDG_RUNTIME_DIR");
  env.tmpdir = variable("TMPDIR");
  env.cwd = working_directory();
  if (auto config = under_home(env, env.xdg_config_home, ".config")) {
    env.user_dirs = read_start(config.value() + "/user-dirs.dirs", 64 * 1024);
  }
  return env;
}

std::span<const std::string_view> base_directory_names() { return kNames; }

Result<std::string> base_directory(std::string_view name, const PathEnvironment& env, std::string_view identifier) {
  const std::string id(identifier);
  if (name == "app_data" || name == "app_local_data") {
    auto data = general_directory("data", env);
    return data ? Result<std::string>(data.value() + "/" + id) : data;
  }
  if (name == "app_config") {
    auto config = general_directory("config", env);
    return config ? Result<std::string>(config.value() + "/" + id) : config;
  }
  if (name == "app_cache") {
    auto cache = general_directory("cache", env);
    return cache ? Result<std::string>(cache.value() + "/" + id) : cache;
  }
  if (name == "app_log") {
    auto state = general_directory("state", env);
    return state ? Result<std::string>(state.value() + "/" + id + "/logs") : state;
  }
  return general_directory(name, env);
}

std::string normalize(std::string_view path) {
  const bool absolute = is_absolute(path);
  const bool trailing = !path.empty() && path.back() == '/';
  std::vector<std::string_view> segments;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view segment = path.substr(start, end - start);
    start = end + 1;
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") {
      if (!segments.empty() && segments.back() != "..") {
        segments.pop_back();
      } else if (!absolute) {
        segments.push_back(segment);
      }
      continue;
    }
    segments.push_back(segment);
  }
  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (i) out += '/';
    out += segments[i];
  }
  if (out.empty()) out = ".";
  if (trailing && out != "/") out += '/';
  return out;
}

std::string join(std::span<const std::string> parts) {
  std::string joined;
  for (const auto& part : parts) {
    if (part.empty()) continue;
    if (!joined.empty()) joined += '/';
    joined += part;
  }
  return joined.empty() ? "." : normalize(joined);
}

std::string resolve(std::span<const std::string> parts, std::string_view cwd) {
  std::string resolved;
  bool absolute = false;
  for (auto it = parts.rbegin(); it != parts.rend() && !absolute; ++it) {
    if (it->empty()) continue;
    resolved = resolved.empty() ? *it : *it + "/" + resolved;
    absolute = is_absolute(*it);
  }
  if (!absolute) resolved = resolved.empty() ? std::string(cwd) : std::string(cwd) + "/" + resolved;
  return without_trailing_separator(normalize(resolved));
}

std::string dirname(std::string_view path) {
  if (path.empty()) return ".";
  std::size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') --end;
  std::size_t slash = path.rfind('/', end - 1);
  if (slash == std::string_view::npos) return ".";
  while (slash > 0 && path[slash - 1] == '/') --slash;
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

std::string basename(std::string_view path, std::string_view suffix) {
  std::size_t end = path.size();
  while (end > 0 && path[end - 1] == '/') --end;
  std::size_t slash = path.rfind('/', end == 0 ? 0 : end - 1);
  std::size_t start = slash == std::string_view::npos || end == 0 ? 0 : slash + 1;
  std::string name(path.substr(start, end - start));
  if (!suffix.empty() && name.size() > suffix.size() && name.ends_with(suffix)) {
    name.resize(name.size() - suffix.size());
  }
  return name;
}

std::string extname(std::string_view path) {
  std::string name = basename(path);
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return "";
  if (name.find_first_not_of('.') >= dot) return "";
  return name.substr(dot);
}

bool is_absolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

}  // namespace quillomar::shell::paths
