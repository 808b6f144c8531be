// SPDX-License-Identifier: MIT
#include "base/replace_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <memory>

#include "base/file_io.h"

namespace quillomar::base {
namespace {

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
// finally leads to. Nothing when the link leads nowhere.
std::optional<std::string> file_at(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  std::unique_ptr<char, decltype(&std::free)> target(::realpath(path.c_str(), nullptr), &std::free);
  if (!target) return std::nullopt;
  return std::string(target.get());
}

constexpr std::string_view kTemporaryMark = ".tmp-";

// The process id in the name of a temporary file for the file called name; nothing for any other
// name.
std::optional<pid_t> writer_of(std::string_view entry, std::string_view name) {
  const std::string prefix = "." + std::string(name) + std::string(kTemporaryMark);
  if (!entry.starts_with(prefix) || entry.size() == prefix.size()) return std::nullopt;
  const std::string_view digits = entry.substr(prefix.size());
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  if (error != std::errc() || end != digits.data() + digits.size() || pid <= 0) return std::nullopt;
  return pid;
}

// Removes the temporary files for the file called name in folder whose writers no longer run:
// each write leaves one behind when its process is killed before the rename. A writer that still
// runs (or whose state cannot be seen) keeps its file.
void remove_stale_temporaries(const std::string& folder, std::string_view name) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    const auto pid = writer_of(entry->d_name, name);
    if (!pid || *pid == ::getpid()) continue;
    if (::kill(*pid, 0) != 0 && errno == ESRCH) ::unlinkat(::dirfd(dir), entry->d_name, 0);
  }
  ::closedir(dir);
}

}  // namespace

std::optional<std::string> read_whole_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[4096];
  for (;;) {
    const ReadOutcome read = read_up_to(fd, buffer, sizeof buffer);
    if (read.failed) {
      ::close(fd);
      return std::nullopt;
    }
    text.append(buffer, read.bytes);
    if (read.bytes < sizeof buffer) break;  // the end of the file
  }
  ::close(fd);
  return text;
}

bool replace_file(const std::string& path, std::string_view text) {
  const std::optional<std::string> file = file_at(path);
  if (!file) return false;
  const size_t slash = file->rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : file->substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? *file : file->substr(slash + 1);
  remove_stale_temporaries(folder, name);
  const std::string temporary = folder + "." + name + std::string(kTemporaryMark) + std::to_string(::getpid());
  struct stat old {};
  const bool replaces_a_file = ::stat(file->c_str(), &old) == 0 && S_ISREG(old.st_mode);
  // A file that already holds the text is left as it is: rewriting it would change nothing but
  // its times, and the sync costs tens of milliseconds on a busy disk.
  if (replaces_a_file && std::size_t(old.st_size) == text.size() && read_whole_file(*file) == text) return true;

  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0 && errno == EEXIST) {
    // Left behind by an earlier process that had this process id and died mid-write.
    ::unlink(temporary.c_str());
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  }
  if (fd < 0) return false;
  bool written = (!replaces_a_file || ::fchmod(fd, old.st_mode & 07777) == 0) && write_all(fd, text) &&
                 ::fsync(fd) == 0;
  written = ::close(fd) == 0 && written;
  if (!written || ::rename(temporary.c_str(), file->c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace quillomar::base
