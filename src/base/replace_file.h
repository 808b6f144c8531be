// SPDX-License-Identifier: MIT
// Whole-file reads and replacements that never leave a half-written file behind.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillomar::base {

// The whole content of the file at path; nothing when it cannot be opened or read.
std::optional<std::string> read_whole_file(const std::string& path);

// Writes text to a new file beside the file at path and renames it over that file, so that it
// holds either its old content or all of the new one, also after a crash or a full disk. The
// temporary file is named "." + name + ".tmp-" + process id, so a reader that picks files by
// their ending never reads a half-written one; such files that a process killed mid-write left
// behind (their process id names no running process) are removed first. An existing file keeps
// its permission bits; a new
// one gets 0666 less the file-creation mask. When path is a symbolic link, the file it finally
// leads to is replaced and the link stays; a link that leads nowhere is left alone and nothing is
// written. A regular file that already holds exactly text is not written at all. Answers whether
// the file now holds text.
bool replace_file(const std::string& path, std::string_view text);

}  // namespace quillomar::base
