// SPDX-License-Identifier: MIT
#include "login_agent/xdg_autostart.h"

#include <cstdlib>
#include <filesystem>

#include "base/replace_file.h"
#include "base/utf8.h"

namespace quillomar::login_agent {
namespace {

std::optional<std::string> absolute_utf8_env(const char* name) {
  const char* value = std::getenv(name);
  if (!value || value[0] != '/') return std::nullopt;
  std::string text = value;
  if (!base::utf8::is_valid(text)) return std::nullopt;
  return text;
}

std::string joined(std::string folder, std::string_view rest) {
  if (folder.back() != '/') folder += '/';
  return folder + std::string(rest);
}

// Characters that make an Exec argument need quotes.
bool is_reserved(char c) { return std::string_view(" \t\n\"'\\><~|&;$*?#()`").find(c) != std::string_view::npos; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<std::string> xdg_folder(const char* name, std::string_view fallback) {
  if (std::optional<std::string> folder = absolute_utf8_env(name)) return folder;
  const std::optional<std::string> home = absolute_utf8_env("HOME");
  if (!home) return std::nullopt;
  return joined(*home, fallback);
}

std::optional<std::string> xdg_autostart_entry_path() {
  const std::optional<std::string> config = xdg_folder("XDG_CONFIG_HOME", ".config");
  if (!config) return std::nullopt;
  return joined(joined(*config, "autostart"), kAutostartEntryName);
}

EntryState autostart_entry_state(const std::optional<std::string>& text) {
  if (!text) return EntryState::Missing;
  bool in_main_group = false;
  size_t start = 0;
  while (start <= text->size()) {
    size_t end = text->find('\n', start);
    if (end == std::string::npos) end = text->size();
    const std::string_view line = trimmed(std::string_view(*text).substr(start, end - start));
    start = end + 1;
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      in_main_group = line == "[Desktop Entry]";
      continue;
    }
    const size_t equals = line.find('=');
    if (!in_main_group || equals == std::string_view::npos) continue;
    const std::string_view key = trimmed(line.substr(0, equals));
    const std::string_view value = trimmed(line.substr(equals + 1));
    if ((key == "Hidden" && value == "true") || (key == "X-GNOME-Autostart-enabled" && value == "false")) {
      return EntryState::Disabled;
    }
  }
  return EntryState::Enabled;
}

EntryState read_autostart_entry(const std::string& path) {
  std::error_code error;
  const auto status = std::filesystem::symlink_status(path, error);
  if (error || status.type() == std::filesystem::file_type::not_found) return EntryState::Missing;
  // A file that is there but cannot be read has not been turned off by anyone.
  return autostart_entry_state(base::read_whole_file(path).value_or(std::string()));
}

std::optional<std::string> exec_argument(std::string_view executable_path) {
  if (executable_path.empty() || executable_path.front() != '/') return std::nullopt;
  if (!base::utf8::is_valid(std::string(executable_path))) return std::nullopt;
  bool quote = false;
  std::string argument;
  for (char c : executable_path) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\t' && c != '\n') || byte == 0x7f) return std::nullopt;
    quote = quote || is_reserved(c);
    if (c == '"' || c == '`' || c == '$' || c == '\\') argument += '\\';
    if (c == '%') argument += '%';  // a lone % would start a field code
    argument += c;
  }
  if (quote) argument = "\"" + argument + "\"";
  // The string escapes of a desktop entry value come on top of the quoting.
  std::string value;
  for (char c : argument) {
    switch (c) {
      case '\\': value += "\\\\"; break;
      case '\n': value += "\\n"; break;
      case '\t': value += "\\t"; break;
      default: value += c;
    }
  }
  return value;
}

std::string autostart_entry_text(bool enabled, std::string_view executable_path) {
  const std::string exec = exec_argument(executable_path).value_or(std::string(kInstalledExecutablePath));
  const std::string on = enabled ? "true" : "false";
  const std::string hidden = enabled ? "false" : "true";
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Version=1.4\n"
         "Name=Quillomar\n"
         "Comment=Starts Quillomar in the tray at login\n"
         "Exec=" + exec + " --hidden\n"
         "Icon=io.quillomar.desktop\n"
         "Terminal=false\n"
         "Hidden=" + hidden + "\n"
         "X-GNOME-Autostart-enabled=" + on + "\n";
}

bool write_autostart_entry(const std::string& path, bool enabled, const ExecutablePathSource& executable_path) {
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  std::optional<std::string> program = executable_path ? executable_path() : std::nullopt;
  if (!program || !exec_argument(*program)) program = std::string(kInstalledExecutablePath);
  return base::replace_file(path, autostart_entry_text(enabled, *program));
}

}  // namespace quillomar::login_agent
