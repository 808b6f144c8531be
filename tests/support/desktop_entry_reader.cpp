// SPDX-License-Identifier: MIT
#include "support/desktop_entry_reader.h"

#include <glib.h>

namespace quillomar::testing {
namespace {

// Loads the text as a GLib key file, copies the group names and the main group's values, then
// turns Exec into an argument list. Field codes are expanded before the shell-style split.
// Whatever GLib refuses on the way gives nothing, not a partly filled entry.
constexpr const char* kGroup = "Desktop Entry";

// Exec with its field codes expanded as GLib does before it splits the line: "%%" is a "%", the
// file and URL codes give nothing here.
std::string expanded(const std::string& exec) {
  std::string out;
  for (std::size_t i = 0; i < exec.size(); ++i) {
    if (exec[i] == '%' && i + 1 < exec.size()) {
      // The increment steps over the code's letter in both cases: "app %U" becomes "app " and
      // "100%%" becomes "100%". A lone "%" at the end is kept.
      if (exec[++i] == '%') out += '%';
      continue;
    }
    out += exec[i];
  }
  return out;
}

}  // namespace

std::optional<DesktopEntry> read_desktop_entry(const std::string& text) {
  g_autoptr(GKeyFile) file = g_key_file_new();
  if (!g_key_file_load_from_data(file, text.data(), text.size(), G_KEY_FILE_KEEP_COMMENTS, nullptr)) return std::nullopt;
  if (!g_key_file_has_group(file, kGroup)) return std::nullopt;
  DesktopEntry entry;
  g_auto(GStrv) groups = g_key_file_get_groups(file, nullptr);
  for (GStrv group = groups; *group; ++group) entry.groups.emplace_back(*group);
  g_auto(GStrv) keys = g_key_file_get_keys(file, kGroup, nullptr, nullptr);
  for (GStrv key = keys; key && *key; ++key) {
    g_autofree gchar* value = g_key_file_get_string(file, kGroup, *key, nullptr);
    if (!value) return std::nullopt;
    entry.keys[*key] = value;
  }
  if (auto exec = entry.keys.find("Exec"); exec != entry.keys.end()) {
    gint argc = 0;
    gchar** argv = nullptr;
    // An Exec left with no words, such as "%U" alone, fails here too. A failed parse leaves argv
    // unset, so there is nothing to free.
    if (!g_shell_parse_argv(expanded(exec->second).c_str(), &argc, &argv, nullptr)) return std::nullopt;
    for (gint i = 0; i < argc; ++i) entry.exec.emplace_back(argv[i]);
    g_strfreev(argv);
  }
  return entry;
}

}  // namespace quillomar::testing
