// SPDX-License-Identifier: MIT
#include "downloads/unfinished_downloads.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <set>

#include "base/json.h"
#include "base/replace_file.h"
#include "downloads/download_name.h"

namespace quillomar::downloads {
namespace {

// Turns the list of unfinished downloads into a JSON file and back. Loading checks the file's type
// and size, parses the text, passes elements through entry_of and then drops entries whose kept
// part is not a regular file. Saving cuts the list to its limit and replaces the file, or unlinks
// it when the list is empty. The path built from directory and name identifies an entry: it finds
// duplicates in the record and is looked up on disk.
const std::string* string_member(const json::Value& entry, std::string_view key) {
  const json::Value* value = entry.find(key);
  return value ? value->as_string() : nullptr;
}

std::optional<UnfinishedDownload> entry_of(const json::Value& entry) {
  const std::string* directory = string_member(entry, "directory");
  const std::string* name = string_member(entry, "name");
  const std::string* url = string_member(entry, "url");
  if (!directory || !name || !url) return std::nullopt;
  if (!directory->starts_with('/') || name->empty() || safe_download_name(*name) != *name)
    return std::nullopt;
  // An empty address passes, because recorded_address gives it back unchanged; may_continue then
  // answers false for that download. A data: address becomes empty, differs from what was read,
  // and the entry is left out.
  if (recorded_address(*url) != *url) return std::nullopt;
  UnfinishedDownload download{*directory, *name, *url};
  if (const json::Value* total = entry.find("total"); total && total->as_number()) {
    const double bytes = *total->as_number();
    // A double holds whole numbers exactly up to 2^53, about 9.007e15, and the bound stays below
    // that, so the conversion neither rounds nor overflows. 1.5, -5 or 1e16 leave the total at -1,
    // and the entry itself is still kept.
    if (bytes >= 0 && bytes < 9.0e15 && std::floor(bytes) == bytes)
      download.total_bytes = std::int64_t(bytes);
  }
  return download;
}

bool is_regular_file(const std::string& path) {
  // lstat does not follow links, so a symbolic link at this path is refused even when it leads to
  // a regular file.
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

std::optional<std::string> unfinished_record_path(const base::xdg::Environment& env) {
  std::optional<std::string> state = base::xdg::state_home(env);
  if (!state) return std::nullopt;
  return *state + "/io.quillomar.desktop/unfinished-downloads.json";
}

std::string kept_part_path(const UnfinishedDownload& download) {
  return download.directory + "/" + download.name + std::string(kPartialEnding);
}

bool may_continue(const UnfinishedDownload& download) {
  return download.url.starts_with("https://") || download.url.starts_with("http://");
}

std::string recorded_address(std::string_view url) {
  const bool web = url.starts_with("https://") || url.starts_with("http://");
  return web && url.size() <= kMaxRecordedAddressBytes ? std::string(url) : std::string();
}

std::string unfinished_record_text(std::span<const UnfinishedDownload> downloads) {
  json::Array entries;
  for (const UnfinishedDownload& download : downloads) {
    json::Object entry{{"directory", download.directory}, {"name", download.name}, {"url", download.url}};
    entry["total"] = download.total_bytes >= 0 ? json::Value(double(download.total_bytes)) : json::Value();
    entries.emplace_back(std::move(entry));
  }
  return json::Value(std::move(entries)).dump() + "\n";
}

std::vector<UnfinishedDownload> read_unfinished_record(std::string_view text) {
  std::vector<UnfinishedDownload> downloads;
  const std::optional<json::Value> record = json::parse(text, 4);
  const json::Array* entries = record ? record->as_array() : nullptr;
  if (!entries) return downloads;
  std::set<std::string> parts;
  for (const json::Value& value : *entries) {
    // The limit counts accepted entries only: after 3 rejected elements the loop can still reach
    // the 103rd.
    if (downloads.size() == kMaxUnfinishedDownloads) break;
    std::optional<UnfinishedDownload> download = entry_of(value);
    // insert reports false for a path seen before, so the first of two entries for one part wins.
    if (!download || !parts.insert(kept_part_path(*download)).second) continue;
    downloads.push_back(std::move(*download));
  }
  return downloads;
}

std::vector<UnfinishedDownload> load_unfinished_downloads(const std::string& path) {
  struct stat info {};
  // Unlike the check on kept parts, stat follows a symbolic link, so the record may be one. The
  // size is tested before the read, which keeps an oversized file out of memory.
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
      std::size_t(info.st_size) > kMaxUnfinishedRecordBytes) {
    return {};
  }
  const std::optional<std::string> text = base::read_whole_file(path);
  if (!text) return {};
  std::vector<UnfinishedDownload> downloads = read_unfinished_record(*text);
  std::erase_if(downloads, [](const UnfinishedDownload& d) { return !is_regular_file(kept_part_path(d)); });
  return downloads;
}

bool save_unfinished_downloads(const std::string& path, std::span<const UnfinishedDownload> downloads) {
  // A record that is already gone counts as success, since the wanted state is no file.
  if (downloads.empty()) return ::unlink(path.c_str()) == 0 || errno == ENOENT;
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  // subspan must not reach past the end, hence the minimum; of 130 downloads the first 100 are
  // written.
  const std::span<const UnfinishedDownload> kept =
      downloads.subspan(0, std::min(downloads.size(), kMaxUnfinishedDownloads));
  return base::replace_file(path, unfinished_record_text(kept));
}

}  // namespace quillomar::downloads
