// SPDX-License-Identifier: MIT
#include "downloads/download_parts.h"

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include "downloads/download_name.h"

namespace quillomar::downloads {
namespace {

// Keeps a download's bytes reachable through up to three names in one folder, with the file system
// as the only state. A hard link holds the data even after the engine deletes its own name. While
// bytes arrive the link is refreshed; after a break it becomes the partial file, which is then
// given back for a resume or set aside for a restart. Completion or cancelling clears the leftover
// names.
std::string engine_file(const std::string& partial) { return partial + std::string(kEnginePartialEnding); }
std::string second_link(const std::string& partial) { return partial + std::string(kKeptPartEnding); }

bool exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// With -1 for a missing file, even an empty second link counts as larger than no partial file in
// keep_broken_part.
off_t size_of(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

// Inode numbers are unique only within one file system, so the device is compared too. A missing
// file on either side gives false.
bool same_file(const std::string& a, const std::string& b) {
  struct stat first {}, second {};
  return ::lstat(a.c_str(), &first) == 0 && ::lstat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

}  // namespace

void link_received_part(const std::string& partial) {
  const std::string engine = engine_file(partial), link = second_link(partial);
  // A link to the current file is left as it is. One to an earlier engine file must go first,
  // since link() fails when the new name exists.
  if (!exists(engine) || same_file(engine, link)) return;
  ::unlink(link.c_str());
  (void)::link(engine.c_str(), link.c_str());
}

bool keep_broken_part(const std::string& partial) {
  const std::string link = second_link(partial);
  // A part kept from an earlier try stays unless this try received more.
  if (exists(link) && size_of(link) > size_of(partial)) return ::rename(link.c_str(), partial.c_str()) == 0;
  if (exists(partial)) {
    ::unlink(link.c_str());
    // Equal sizes end here too, as when both names are one file: dropping the link leaves the
    // bytes under partial.
    return true;
  }
  return ::link(engine_file(partial).c_str(), partial.c_str()) == 0;
}

void return_part_to_engine(const std::string& partial) {
  if (same_file(partial, engine_file(partial))) ::unlink(partial.c_str());
}

void set_part_aside(const std::string& partial) {
  if (exists(partial)) (void)::rename(partial.c_str(), second_link(partial).c_str());
}

void drop_second_link(const std::string& partial) { ::unlink(second_link(partial).c_str()); }

void remove_parts(const std::string& partial) {
  for (const std::string& path : {partial, engine_file(partial), second_link(partial)}) ::unlink(path.c_str());
}

}  // namespace quillomar::downloads
