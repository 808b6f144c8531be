// SPDX-License-Identifier: MIT
// The one folder of spelling dictionaries that the web engine reads. It reads a single folder
// (the one QTWEBENGINE_DICTIONARIES_PATH names, and no other when that is set), so the program
// keeps a folder of its own with a link to each dictionary of every place they come from.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quillomar::spelling {

// The extension of the engine's dictionaries.
inline constexpr std::string_view kDictionaryExtension = ".bdic";

// Makes folder hold a link to every dictionary in sources, by file name, the earlier source
// winning; links that no longer lead to a dictionary of a source are removed, and files of other
// kinds are left alone. Folders that are missing or unreadable give nothing. Returns the
// dictionaries' names without the extension ("en-US"), sorted; nothing when folder cannot be made.
std::vector<std::string> link_dictionaries(const std::filesystem::path& folder,
                                           const std::vector<std::filesystem::path>& sources);

}  // namespace quillomar::spelling
