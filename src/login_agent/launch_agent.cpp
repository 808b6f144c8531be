// SPDX-License-Identifier: MIT
#include "login_agent/launch_agent.h"

#include <cstdlib>
#include <filesystem>

#include "base/replace_file.h"
#include "base/utf8.h"

namespace quillomar::login_agent {
namespace {

// The standard document type of XML property lists, version 1.0.
constexpr std::string_view kDoctype =
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">";

// The result stands between tags, not in an attribute, so quotes may stay as they are. Each input
// character is looked at once, so the ampersand of an added entity is not escaped again. Bytes of
// multi-byte UTF-8 characters never equal these three and pass through unchanged.
std::string escape_character_data(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> macos_launch_agent_path() {
  const char* home = std::getenv("HOME");
  if (!home) return std::nullopt;
  std::string path = home;
  if (!base::utf8::is_valid(path)) return std::nullopt;
  if (!path.empty() && path.back() != '/') path += '/';
  path += kLaunchAgentRelativePath;
  return path;
}

std::string launch_agent_text(bool enabled, std::string_view executable_path) {
  std::string text;
  text += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  text += kDoctype;
  text += "\n";
  text += "<plist version=\"1.0\">\n";
  text += "<dict>\n";
  text += "<key>Label</key>\n";
  text += "<string>io.quillomar.desktop</string>\n";
  text += "<key>ProgramArguments</key>\n";
  text += "<array>\n";
  // The path is one array element and so one argument: spaces in it need no quoting, only the XML
  // escapes.
  text += "<string>" + escape_character_data(executable_path) + "</string>\n";
  text += "</array>\n";
  // is_autostart_enabled_at() searches for kDisabledMarker, which spans the line break between
  // this key and its value. Indenting the value, or putting both on one line, would make a
  // disabled file read as enabled, so change the marker together with this layout.
  text += "<key>RunAtLoad</key>\n";
  text += enabled ? "<true/>\n" : "<false/>\n";
  text += "</dict>\n";
  text += "</plist>\n";
  return text;
}

bool is_autostart_enabled() { return is_autostart_enabled_at(macos_launch_agent_path()); }

bool is_autostart_enabled_at(const std::optional<std::string>& path) {
  if (!path) return true;
  const std::optional<std::string> text = base::read_whole_file(*path);
  if (!text || !base::utf8::is_valid(*text)) return true;
  return text->find(kDisabledMarker) == std::string::npos;
}

bool set_autostart_enabled(bool enabled, const ExecutablePathSource& executable_path) {
  return set_autostart_enabled_at(macos_launch_agent_path(), enabled, executable_path);
}

bool set_autostart_enabled_at(const std::optional<std::string>& path, bool enabled,
                              const ExecutablePathSource& executable_path) {
  if (!path) return true;

  // A folder that cannot be made is not reported here; the answer comes from the write at the end.
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(*path).parent_path(), ignored);

  // Calling an empty std::function would throw, so an empty source is treated like one that finds
  // no path.
  std::optional<std::string> program = executable_path ? executable_path() : std::nullopt;
  // The file declares itself UTF-8, and an invalid byte would make the whole document malformed,
  // so such a path gives way to the fallback.
  if (!program || !base::utf8::is_valid(*program)) program = std::string(kFallbackExecutablePath);

  // The temporary file's name does not end in ".plist", so the launch agent service never reads
  // a half-written file.
  return base::replace_file(*path, launch_agent_text(enabled, *program));
}

}  // namespace quillomar::login_agent
