// SPDX-License-Identifier: MIT
#include "login_agent/xdg_autostart.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "base/ascii.h"
#include "base/replace_file.h"
#include "base/xdg_folders.h"
#include "base/utf8.h"

namespace quillomar::login_agent {
namespace {

// Blanks around keys, values and lines; a line written on another system may end in a carriage return.
constexpr std::string_view kLineBlanks = " \t\r";

// Characters that make an Exec argument need quotes.
bool is_reserved(char c) { return std::string_view(" \t\n\"'\\><~|&;$*?#()`").find(c) != std::string_view::npos; }

// The lines of text, without their line ends; a last line without one counts too.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return lines;
}

// text as the value of a string key: the escapes of desktop entry values applied.
std::string string_value(std::string_view text) {
  std::string value;
  for (char c : text) {
    switch (c) {
      case '\\': value += "\\\\"; break;
      case '\n': value += "\\n"; break;
      case '\t': value += "\\t"; break;
      case '\r': value += "\\r"; break;
      default: value += c;
    }
  }
  // A leading blank would be taken for the space around "=".
  if (value.starts_with(' ')) value.replace(0, 1, "\\s");
  return value;
}

}  // namespace

std::optional<std::string> xdg_autostart_entry_path(const base::xdg::Environment& env) {
  const std::optional<std::string> config = base::xdg::config_home(env);
  if (!config) return std::nullopt;
  return *config + "/autostart/" + std::string(kAutostartEntryName);
}

EntryState autostart_entry_state(const std::optional<std::string>& text) {
  if (!text) return EntryState::Missing;
  bool in_main_group = false;
  for (std::string_view raw : lines_of(*text)) {
    const std::string_view line = base::trimmed(raw, kLineBlanks);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      in_main_group = line == kMainGroup;
      continue;
    }
    const size_t equals = line.find('=');
    if (!in_main_group || equals == std::string_view::npos) continue;
    const std::string_view key = base::trimmed(line.substr(0, equals), kLineBlanks);
    const std::string_view value = base::trimmed(line.substr(equals + 1), kLineBlanks);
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

std::optional<std::string> entry_program(const std::optional<std::string>& executable_path) {
  std::optional<std::string> program = executable_path;
  // After the package replaced the running file, the loader names the old one with this ending;
  // the program the entry should start is then the new file at the old place, if there is one.
  if (program && program->ends_with(kDeletedEnding) && ::access(program->c_str(), F_OK) != 0) {
    program->resize(program->size() - kDeletedEnding.size());
    std::error_code error;
    if (!std::filesystem::is_regular_file(*program, error) || ::access(program->c_str(), X_OK) != 0) program.reset();
  }
  if (!program || !exec_argument(*program)) return std::string(kInstalledExecutablePath);
  return program;
}

std::vector<EntryKey> owned_entry_keys(bool enabled, std::string_view executable_path) {
  const std::string exec = exec_argument(executable_path).value_or(std::string(kInstalledExecutablePath));
  return {{"Type", "Application"},
          {"Version", "1.4"},
          {"Name", "Quillomar"},
          {"Comment", "Starts Quillomar in the tray at login"},
          {"TryExec", string_value(executable_path)},
          {"Exec", exec + " --hidden"},
          {"Icon", "io.quillomar.desktop"},
          {"Terminal", "false"},
          {"Hidden", enabled ? "false" : "true"},
          {"X-GNOME-Autostart-enabled", enabled ? "true" : "false"}};
}

std::string autostart_entry_text(bool enabled, std::string_view executable_path) {
  std::string text = std::string(kMainGroup) + "\n";
  for (const EntryKey& owned : owned_entry_keys(enabled, executable_path)) text += owned.key + "=" + owned.value + "\n";
  return text;
}

std::string updated_entry_text(const std::optional<std::string>& current, bool enabled,
                               std::string_view executable_path) {
  const std::vector<EntryKey> owned = owned_entry_keys(enabled, executable_path);
  const std::vector<std::string_view> lines = current ? lines_of(*current) : std::vector<std::string_view>();
  const auto main_group = std::find_if(lines.begin(), lines.end(),
                                       [](std::string_view line) { return base::trimmed(line, kLineBlanks) == kMainGroup; });
  // No entry, or a file that is no desktop entry at all: the whole entry is written.
  if (main_group == lines.end()) return autostart_entry_text(enabled, executable_path);

  std::vector<std::string> out(lines.begin(), main_group + 1);
  std::vector<bool> written(owned.size(), false);
  auto group_end = main_group + 1;
  // The main group's lines: an owned key keeps its line when its value is already the program's,
  // is rewritten otherwise, and appears once; every other line stays as the user left it.
  for (; group_end != lines.end() && !base::trimmed(*group_end, kLineBlanks).starts_with('['); ++group_end) {
    const std::string_view line = *group_end;
    const std::size_t equals = line.find('=');
    const auto key = equals == std::string_view::npos ? std::string_view() : base::trimmed(line.substr(0, equals), kLineBlanks);
    const auto slot = std::find_if(owned.begin(), owned.end(), [&](const EntryKey& k) { return k.key == key; });
    if (base::trimmed(line, kLineBlanks).starts_with('#') || slot == owned.end()) {
      out.emplace_back(line);
      continue;
    }
    const auto index = std::size_t(slot - owned.begin());
    if (written[index]) continue;
    written[index] = true;
    out.push_back(base::trimmed(line.substr(equals + 1), kLineBlanks) == slot->value ? std::string(line) : slot->key + "=" + slot->value);
  }
  // Keys the entry lacks go after the group's last line that is not blank.
  auto insert_at = out.end();
  const auto header = out.begin() + (main_group - lines.begin());
  while (insert_at - 1 != header && base::trimmed(*(insert_at - 1), kLineBlanks).empty()) --insert_at;
  std::vector<std::string> missing;
  for (std::size_t i = 0; i < owned.size(); ++i) {
    if (!written[i]) missing.push_back(owned[i].key + "=" + owned[i].value);
  }
  out.insert(insert_at, missing.begin(), missing.end());
  out.insert(out.end(), group_end, lines.end());

  std::string text;
  for (const std::string& line : out) text += line + "\n";
  return text;
}

bool write_autostart_entry(const std::string& path, bool enabled, const ExecutablePathSource& executable_path) {
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  const std::string program = *entry_program(executable_path ? executable_path() : std::nullopt);
  const std::optional<std::string> current = base::read_whole_file(path);
  const std::string text = updated_entry_text(current, enabled, program);
  if (current == text) return true;
  // Through a symbolic link, the file it leads to is replaced and the link stays.
  return base::replace_file(path, text);
}

}  // namespace quillomar::login_agent
