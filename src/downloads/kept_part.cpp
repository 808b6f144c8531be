// SPDX-License-Identifier: MIT
#include "downloads/kept_part.h"

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>

#include "downloads/download_name.h"

namespace quillomar::downloads {
namespace {

bool exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

std::int64_t size_of(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? std::int64_t(info.st_size) : -1;
}

bool same_file(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  return ::lstat(a.c_str(), &first) == 0 && ::lstat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Makes to a second link to from, replacing what to was in one step: at no moment is neither
// the old part nor the new one there.
bool link_over(const std::string& from, const std::string& to) {
  if (!exists(to)) return ::link(from.c_str(), to.c_str()) == 0;
  const std::string next = to + ".next";
  ::unlink(next.c_str());
  if (::link(from.c_str(), next.c_str()) != 0) return false;
  if (::rename(next.c_str(), to.c_str()) == 0) return true;
  ::unlink(next.c_str());
  return false;
}

}  // namespace

std::string KeptPart::try_file() const { return kept_ + std::string(kEnginePartialEnding); }

std::int64_t KeptPart::kept_bytes() const { return std::max<std::int64_t>(0, size_of(kept_)); }

bool KeptPart::keep() {
  const std::string running = try_file();
  if (size_of(running) > size_of(kept_) && !same_file(running, kept_)) (void)link_over(running, kept_);
  return exists(kept_);
}

void KeptPart::release_try_file() {
  keep();
  const std::string running = try_file();
  if (!exists(running) || same_file(running, kept_)) {
    ::unlink(running.c_str());
    return;
  }
  // A file system without second links: the try is over, so its file itself becomes the kept
  // part when it is the larger.
  if (size_of(running) > size_of(kept_)) {
    (void)::rename(running.c_str(), kept_.c_str());
  } else {
    ::unlink(running.c_str());
  }
}

void KeptPart::complete() {
  const std::string running = try_file();
  if (same_file(running, kept_)) ::unlink(running.c_str());
}

void KeptPart::remove() {
  ::unlink(kept_.c_str());
  ::unlink(try_file().c_str());
}

}  // namespace quillomar::downloads
