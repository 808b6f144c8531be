// SPDX-License-Identifier: MIT
#include "downloads/download_opening.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "base/ascii.h"

namespace quillomar::downloads {
namespace {

// Types an opener runs rather than shows. Most scripts (Python, Perl, Ruby, shell, JavaScript)
// inherit application/x-executable in the MIME database and are caught through it.
constexpr std::array<std::string_view, 29> kRunnable = {
    "application/x-executable",        "application/x-pie-executable",
    "application/x-sharedlib",         "application/x-shellscript",
    "application/x-csh",               "application/x-desktop",
    "application/x-gnome-app-info",    "text/x-script",
    "application/x-ms-dos-executable", "application/x-msdownload",
    "application/x-msdos-program",     "application/x-ms-ne-executable",
    "application/vnd.microsoft.portable-executable",
    "application/x-dosexec",           "application/x-msi",
    "application/x-ms-shortcut",       "application/x-bat",
    "text/vbscript",                   "text/x-ms-regedit",
    "application/x-ms-application",    "application/java-archive",
    "application/x-java-archive",      "application/x-jar",
    "application/x-java",              "application/x-java-jnlp-file",
    "application/vnd.appimage",        "application/x-iso9660-appimage",
    "application/x-appimage",          "application/x-executable-script",
};

// Types Wine registers for the Windows file types it runs.
constexpr std::string_view kWinePrefix = "application/x-wine-extension-";

bool runnable(const std::string& type) {
  const std::string lower = base::to_lower_ascii(type);
  return lower.starts_with(kWinePrefix) ||
         std::find(kRunnable.begin(), kRunnable.end(), std::string_view(lower)) != kRunnable.end();
}

}  // namespace

bool may_open_download(std::span<const std::string> mime_types) {
  return std::none_of(mime_types.begin(), mime_types.end(), runnable);
}

}  // namespace quillomar::downloads
