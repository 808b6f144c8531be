// SPDX-License-Identifier: MIT
// The names under which downloads are saved in the download directory.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace quillomar::downloads {

// At most this many bytes of a name are kept (file systems allow 255; room stays for a number
// and the partial-file ending).
inline constexpr std::size_t kMaxNameBytes = 200;
// A running download is written under its final name with this ending.
inline constexpr std::string_view kPartialEnding = ".part";
// The running try of a download writes the partial file's name with this ending until the last
// byte (the web engine does so with the name it is given).
inline constexpr std::string_view kEnginePartialEnding = ".download";
// Earlier versions of the program kept a second link to the engine's file under the partial
// file's name with this ending; such files hold the user's bytes, so their names stay taken.
inline constexpr std::string_view kEarlierKeptPartEnding = ".kept";
// The name used when nothing of the suggested one is left.
inline constexpr std::string_view kFallbackName = "download";

// The suggested name made safe to create in the download directory: only its last path part
// (after "/" or "\"), without control characters (bytes below 0x20 and 0x7f) and bidirectional
// formatting characters (U+200E, U+200F, U+202A-U+202E, U+2066-U+2069), without leading
// dots and spaces and trailing dots and spaces, cut to kMaxNameBytes at a UTF-8 character boundary
// keeping the extension, and kFallbackName when nothing is left.
std::string safe_download_name(std::string_view suggested);

// name with " (n)" before its extension: "report.pdf", 2 -> "report (2).pdf". The extension is
// the part from the last dot, unless that dot starts the name; ".tar.gz" and the like count as
// one extension, so "a.tar.gz" becomes "a (1).tar.gz".
std::string numbered_name(std::string_view name, int n);

// The first of name, "name (1)", "name (2)", ... for which taken answers false; taken is asked
// about the final names only. Gives up after 10000 tries with the last one asked about.
std::string free_download_name(std::string_view name, const std::function<bool(const std::string&)>& taken);

}  // namespace quillomar::downloads
