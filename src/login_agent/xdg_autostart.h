// SPDX-License-Identifier: MIT
// The XDG autostart entry: a desktop entry in the user's autostart folder, which Linux desktops
// (and session-start runners such as dex) read at login to start programs. Reads come from the
// event-loop thread, writes from one worker thread, one at a time; nothing here takes a lock.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/xdg_folders.h"
#include "login_agent/launch_agent.h"

namespace quillomar::login_agent {

// The entry's file name inside the autostart folder: the application identifier + ".desktop".
inline constexpr std::string_view kAutostartEntryName = "io.quillomar.desktop.desktop";
// Named in Exec when the running executable's path cannot be had or cannot be written there:
// where the package installs the program.
inline constexpr std::string_view kInstalledExecutablePath = "/usr/bin/quillomar-desktop";

// <config home>/autostart/<name>: $XDG_CONFIG_HOME, or $HOME/.config when XDG_CONFIG_HOME is unset,
// empty or not an absolute path (base::xdg). Nothing without an absolute home. Touches no file.
std::optional<std::string> xdg_autostart_entry_path(
    const base::xdg::Environment& env = base::xdg::Environment::of_process());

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

// The group every desktop entry holds its keys in.
inline constexpr std::string_view kMainGroup = "[Desktop Entry]";
// What Linux adds to the path of a running executable whose file was removed or replaced.
inline constexpr std::string_view kDeletedEnding = " (deleted)";

// A key of the entry with its value as written in the file.
struct EntryKey {
  std::string key;
  std::string value;
};

// The program the entry names for the running executable's path executable_path: that path when
// exec_argument accepts it; a path with the removed-file ending is taken without it when an
// executable file is there (the upgraded program); else kInstalledExecutablePath.
std::optional<std::string> entry_program(const std::optional<std::string>& executable_path);

// The keys the program owns in its entry, with their values for this choice (executable_path is
// one that exec_argument accepts): Type, Version, Name, Comment, TryExec, Exec (with --hidden),
// Icon, Terminal, Hidden, X-GNOME-Autostart-enabled.
std::vector<EntryKey> owned_entry_keys(bool enabled, std::string_view executable_path);

// A whole entry holding the owned keys, as written where there is none.
std::string autostart_entry_text(bool enabled, std::string_view executable_path);

// The entry current (nothing: no file) with the owned keys set for this choice: an owned key whose
// value differs is rewritten in its line, a repeated one dropped, a missing one added at the end of
// the [Desktop Entry] group; every other line (the user's own keys, comments, other groups) stays.
// A text without a [Desktop Entry] group is replaced by a whole entry.
std::string updated_entry_text(const std::optional<std::string>& current, bool enabled,
                               std::string_view executable_path);

// Sets the owned keys of the entry at path for this choice, naming the program entry_program gives
// for the running executable, with --hidden. Creates missing folders; writes only when the text
// changes, replacing the file in one step (base::replace_file: through a symbolic link, the file
// it leads to). Answers whether the entry now holds the choice.
bool write_autostart_entry(const std::string& path, bool enabled,
                           const ExecutablePathSource& executable_path = base::running_executable_path);

}  // namespace quillomar::login_agent
