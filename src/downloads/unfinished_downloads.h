// SPDX-License-Identifier: MIT
// The downloads left unfinished when the program ended: their kept parts stay in the download
// directory, and the next start offers to continue or remove each of them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/xdg_folders.h"

namespace quillomar::downloads {

struct UnfinishedDownload {
  std::string directory;          // absolute; the kept part is "<directory>/<name>.part"
  std::string name;               // the final name, as safe_download_name gives it
  std::string url;                // where the bytes come from
  std::int64_t total_bytes = -1;  // as the server announced them; -1 when it did not
  bool operator==(const UnfinishedDownload&) const = default;
};

// At most this many are kept in the record; more are left out (their parts stay on disk).
inline constexpr std::size_t kMaxUnfinishedDownloads = 100;
// Addresses longer than this are not recorded (a data: address may hold a whole file).
inline constexpr std::size_t kMaxRecordedAddressBytes = 4096;
// The record is not read beyond this size (room for the most entries with the longest addresses).
inline constexpr std::size_t kMaxUnfinishedRecordBytes = 1024 * 1024;

// "<state home>/io.quillomar.desktop/unfinished-downloads.json"; nothing without a state home.
std::optional<std::string> unfinished_record_path(const base::xdg::Environment& env);

std::string kept_part_path(const UnfinishedDownload& download);

// Whether its bytes can be asked for again: an http or https address.
bool may_continue(const UnfinishedDownload& download);

// The address a download's entry keeps: url when it is an http or https address of at most
// kMaxRecordedAddressBytes, else empty (nothing to continue from: blob:, data:, ...).
std::string recorded_address(std::string_view url);

// The record's text: a JSON array of objects with "directory", "name", "url" and "total".
std::string unfinished_record_text(std::span<const UnfinishedDownload> downloads);

// The entries of a record's text. Text that is not such an array reads as none; entries whose
// directory is not absolute, whose name is not a safe download name, whose address is not one
// recorded_address keeps, or that repeat an earlier entry's part are left out, and so is everything after
// kMaxUnfinishedDownloads entries.
std::vector<UnfinishedDownload> read_unfinished_record(std::string_view text);

// The entries of the record file at path whose kept part is still a regular file; none when the
// file is missing, unreadable or larger than kMaxUnfinishedRecordBytes.
std::vector<UnfinishedDownload> load_unfinished_downloads(const std::string& path);

// Replaces the record at path with downloads (its folder made when missing); an empty list
// removes the record. Blocks for the write: for the program's end, after the event loop.
bool save_unfinished_downloads(const std::string& path, std::span<const UnfinishedDownload> downloads);

}  // namespace quillomar::downloads
