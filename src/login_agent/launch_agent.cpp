// SPDX-License-Identifier: MIT
#include "login_agent/launch_agent.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "base/utf8.h"

namespace quillomar::login_agent {
namespace {

// The standard document type of XML property lists, version 1.0.
constexpr std::string_view kDoctype =
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">";

std::string escape_character_data(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

std::optional<std::string> read_whole_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    text.append(buffer, size_t(n));
  }
  ::close(fd);
  return text;
}

bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(size_t(n));
  }
  return true;
}

// The file that stands at path: path itself, or, when path is a symbolic link, the file the link
// finally leads to, so that a replacement keeps the user's link. Nothing when the link leads
// nowhere; such a link is left alone rather than turned into a plain file.
std::optional<std::string> file_at(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  std::unique_ptr<char, decltype(&std::free)> target(::realpath(path.c_str(), nullptr), &std::free);
  if (!target) return std::nullopt;
  return std::string(target.get());
}

// Writes text to a new file beside the file at path and renames it over that file, so that it
// holds either its old content or all of the new one, also after a crash or a full disk. The
// temporary name does not end in ".plist", so the launch agent service never reads a
// half-written file. An existing file keeps its permission bits; a new one gets 0666 less the
// file-creation mask.
void replace_file(const std::string& path, std::string_view text) {
  const std::optional<std::string> file = file_at(path);
  if (!file) return;
  const std::string temporary = [&] {
    const size_t slash = file->rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : file->substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? *file : file->substr(slash + 1);
    return folder + "." + name + ".tmp-" + std::to_string(::getpid());
  }();
  struct stat old {};
  const bool replaces_a_file = ::stat(file->c_str(), &old) == 0 && S_ISREG(old.st_mode);

  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0 && errno == EEXIST) {
    // Left behind by an earlier process that had this process id and died mid-write.
    ::unlink(temporary.c_str());
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  }
  if (fd < 0) return;
  bool written = (!replaces_a_file || ::fchmod(fd, old.st_mode & 07777) == 0) && write_all(fd, text) &&
                 ::fsync(fd) == 0;
  written = ::close(fd) == 0 && written;
  if (!written || ::rename(temporary.c_str(), file->c_str()) != 0) ::unlink(temporary.c_str());
}

}  // namespace

std::optional<std::string> macos_launch_agent_path() {
  const char* home = std::getenv("HOME");
  if (!home) return std::nullopt;
  std::string path = home;
  if (!base::utf8::is_valid(path)) return std::nullopt;
  if (!path.empty() && path.back() != '/') path += '/';
  path += kLaunchAgentRelativePath;
  return path;
}

std::string launch_agent_text(bool enabled, std::string_view executable_path) {
  std::string text;
  text += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  text += kDoctype;
  text += "\n";
  text += "<plist version=\"1.0\">\n";
  text += "<dict>\n";
  text += "<key>Label</key>\n";
  text += "<string>io.quillomar.desktop</string>\n";
  text += "<key>ProgramArguments</key>\n";
  text += "<array>\n";
  text += "<string>" + escape_character_data(executable_path) + "</string>\n";
  text += "</array>\n";
  text += "<key>RunAtLoad</key>\n";
  text += enabled ? "<true/>\n" : "<false/>\n";
  text += "</dict>\n";
  text += "</plist>\n";
  return text;
}

bool is_autostart_enabled() {
  const std::optional<std::string> path = macos_launch_agent_path();
  if (!path) return true;
  const std::optional<std::string> text = read_whole_file(*path);
  if (!text || !base::utf8::is_valid(*text)) return true;
  return text->find(kDisabledMarker) == std::string::npos;
}

void set_autostart_enabled(bool enabled, const ExecutablePathSource& executable_path) {
  const std::optional<std::string> path = macos_launch_agent_path();
  if (!path) return;

  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(*path).parent_path(), ignored);

  std::optional<std::string> program = executable_path ? executable_path() : std::nullopt;
  if (!program || !base::utf8::is_valid(*program)) program = std::string(kFallbackExecutablePath);

  replace_file(*path, launch_agent_text(enabled, *program));
}

}  // namespace quillomar::login_agent
