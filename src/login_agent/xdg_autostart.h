// SPDX-License-Identifier: MIT
// The XDG autostart entry: a desktop entry in the user's autostart folder, which Linux desktops
// (and session-start runners such as dex) read at login to start programs. Every call comes from
// the event-loop thread; nothing here takes a lock.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "login_agent/launch_agent.h"

namespace quillomar::login_agent {

// The entry's file name inside the autostart folder: the application identifier + ".desktop".
inline constexpr std::string_view kAutostartEntryName = "io.quillomar.desktop.desktop";
// Named in Exec when the running executable's path cannot be had or cannot be written there:
// where the package installs the program.
inline constexpr std::string_view kInstalledExecutablePath = "/usr/bin/quillomar-desktop";

// The value of the environment variable name when it is an absolute UTF-8 path, else $HOME
// joined with fallback (".config", ".local/state"), as the base directory rules say; nothing when
// HOME is not absolute or not UTF-8 either.
std::optional<std::string> xdg_folder(const char* name, std::string_view fallback);

// $XDG_CONFIG_HOME/autostart/<name>, or $HOME/.config/autostart/<name> when XDG_CONFIG_HOME is
// unset, empty or not an absolute path (such a value is ignored, as the base directory rules
// say). Nothing when neither gives an absolute, UTF-8 folder. Touches no file.
std::optional<std::string> xdg_autostart_entry_path();

// What an entry says about starting at login.
enum class EntryState {
  Missing,   // no file
  Enabled,   // a file that neither hides nor disables itself (a damaged or unreadable one too)
  Disabled,  // Hidden=true or X-GNOME-Autostart-enabled=false in its [Desktop Entry] group
};

// The state of an entry whose text is text (nothing: no file).
EntryState autostart_entry_state(const std::optional<std::string>& text);
// The state of the entry at path.
EntryState read_autostart_entry(const std::string& path);

// The program's absolute path as one argument of an Exec key: quoted when it holds a reserved
// character, "%" doubled, and the string escapes applied. Nothing when the path is not absolute,
// not UTF-8 or holds a control character that a desktop entry cannot carry.
std::optional<std::string> exec_argument(std::string_view executable_path);

// The whole entry for this choice; executable_path must be one that exec_argument accepts.
std::string autostart_entry_text(bool enabled, std::string_view executable_path);

// Writes the entry for this choice at path, naming the running executable (or the installed
// path when that cannot be named), with --hidden. Creates missing folders; replaces the file in
// one step (base::replace_file). Answers whether it was written.
bool write_autostart_entry(const std::string& path, bool enabled,
                           const ExecutablePathSource& executable_path = base::running_executable_path);

}  // namespace quillomar::login_agent
