// SPDX-License-Identifier: MIT
#include "commands/path_functions.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "base/xdg_folders.h"

namespace quillomar::commands::paths {
namespace {

// Finds the desktop's base directories from a PathEnvironment and does text work on POSIX paths.
// read_path_environment gathers the process's values; base_directory appends the identifier for
// the "app_" names and leaves other names to general_directory, which picks a variable, a fallback
// or a user directory. Found directories pass through normalize and without_trailing_separator, so
// a further "/" and name can be appended directly. The path functions work on the text alone and
// never ask the file system, so "link/.." folds away even where link is a symbolic link.
std::string working_directory() {
  std::vector<char> buffer(4096);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    // ERANGE means the buffer was too small; any other failure gives an empty string at once. The
    // size is tested before it doubles, so the last attempt uses 2 MiB.
    if (errno != ERANGE || buffer.size() > (1u << 20)) return {};
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

// A variable of the XDG rules counts only when it is an absolute path.
std::optional<std::string> usable(const std::string& value) {
  // normalize keeps a trailing separator, so the caller has to strip it.
  if (is_absolute(value)) return normalize(value);
  return std::nullopt;
}

// The size test keeps the root: "/" stays "/", while "/tmp//" becomes "/tmp".
std::string without_trailing_separator(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

Result<std::string> home_of(const PathEnvironment& env) {
  if (!is_absolute(env.home)) return Error{"the home directory is unknown: HOME is not an absolute path"};
  return without_trailing_separator(normalize(env.home));
}

base::xdg::Environment xdg_environment(const PathEnvironment& env) {
  // The values go in by position, with config before data, unlike the order in PathEnvironment.
  // All six are strings, so a swapped pair would still compile.
  return {env.home, env.xdg_config_home, env.xdg_data_home, env.xdg_cache_home, env.xdg_state_home,
          env.xdg_runtime_dir};
}

Result<std::string> under_home(const PathEnvironment& env, const std::string& xdg_value, std::string_view fallback) {
  auto folder = base::xdg::base_directory(xdg_value, env.home, fallback);
  // No folder is taken to mean that HOME is unusable, and home_of supplies the message. This
  // relies on home_of failing for the same env.
  if (!folder) return home_of(env).error();
  return without_trailing_separator(normalize(*folder));
}

struct UserDirectory {
  std::string_view name;     // "downloads"
  std::string_view key;      // "XDG_DOWNLOAD_DIR"
  std::string_view english;  // "Downloads"
};

// The key can't be derived from the name: "downloads" goes with the singular XDG_DOWNLOAD_DIR and
// "public" with XDG_PUBLICSHARE_DIR.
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

Result<std::string> user_directory(const PathEnvironment& env, const UserDirectory& dir) {
  auto folder = base::xdg::user_folder(xdg_environment(env), env.user_dirs, dir.key, dir.english);
  if (!folder) return home_of(env).error();
  return without_trailing_separator(normalize(*folder));
}

// Lookups don't consult this list. A new name also needs a branch in general_directory or
// base_directory, or a row in kUserDirectories.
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
    if (auto value = base::xdg::runtime_dir(xdg_environment(env))) return without_trailing_separator(normalize(*value));
    return Error{"there is no runtime directory: XDG_RUNTIME_DIR is not an absolute path"};
  }
  // This branch doesn't need HOME, so "temp" is found even when the home directory is unknown.
  if (name == "temp") return without_trailing_separator(usable(env.tmpdir).value_or("/tmp"));
  for (const auto& dir : kUserDirectories) {
    if (dir.name == name) return user_directory(env, dir);
  }
  // The "app_" names would end here too; base_directory has to catch them first.
  return Error{"unknown base directory \"" + std::string(name) + "\""};
}

}  // namespace

PathEnvironment read_path_environment() {
  const auto xdg = base::xdg::Environment::of_process();
  PathEnvironment env;
  env.home = xdg.home;
  env.xdg_data_home = xdg.data_home;
  env.xdg_config_home = xdg.config_home;
  env.xdg_cache_home = xdg.cache_home;
  env.xdg_state_home = xdg.state_home;
  env.xdg_runtime_dir = xdg.runtime_dir;
  const char* tmpdir = std::getenv("TMPDIR");
  // A std::string must not be built from a null pointer, so an unset TMPDIR becomes "", which
  // usable rejects and "temp" then answers with "/tmp".
  env.tmpdir = tmpdir ? tmpdir : "";
  env.cwd = working_directory();
  env.user_dirs = base::xdg::read_user_dirs(xdg);
  return env;
}

std::span<const std::string_view> base_directory_names() { return kNames; }

Result<std::string> base_directory(std::string_view name, const PathEnvironment& env, std::string_view identifier) {
  const std::string id(identifier);
  // With HOME "/home/u", no XDG_DATA_HOME and the identifier "org.app", the answer is
  // "/home/u/.local/share/org.app". An error from general_directory is passed on unchanged.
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

// Keeps a stack of segments that are views into path. "a/../../b/" pushes a, pops it, keeps the
// second ".." because nothing is left to pop, then pushes b, giving "../b/".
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
      // A ".." that was kept must not be popped by the next one, or "../.." would cancel itself
      // out. On an absolute path the surplus is dropped: "/../a" gives "/a".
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
  // This comes before the trailing separator is added, so "a/../" gives "./" and not "/", which
  // would turn a relative path into the root.
  if (out.empty()) out = ".";
  if (trailing && out != "/") out += '/';
  return out;
}

// Unlike in resolve, a later part with a leading "/" doesn't start afresh: "a" and "/b" give
// "a/b".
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
  // For "/a", "b", "../c" the text grows from "../c" to "b/../c" to "/a/b/../c"; there the loop
  // stops, cwd is not used and the result is "/a/c".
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
  // For a path of separators only, end is 0 while slash is 0 as well; without the end test start
  // would be 1 and end - start would wrap around.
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
  // When the first character that isn't a dot is missing or comes after the last dot, only dots
  // stand before that dot: in ".bashrc" the positions are 1 and 0, so there is no extension. In
  // "a.b" they are 0 and 1, which gives ".b".
  if (name.find_first_not_of('.') >= dot) return "";
  return name.substr(dot);
}

// The empty test must come first, since front() on an empty view is undefined. It also makes an
// unset variable count as not absolute.
bool is_absolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

}  // namespace quillomar::commands::paths
