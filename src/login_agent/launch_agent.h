// SPDX-License-Identifier: MIT
// The per-user login agent file: the application's only record of whether it starts at login.
// The operating system's launch agent service reads the file at login; the application only
// writes it. Reads come from the event-loop thread, writes from one worker thread, one at a
// time; nothing here takes a lock.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/executable_path.h"

namespace quillomar::login_agent {

// The file's path relative to the home folder.
inline constexpr std::string_view kLaunchAgentRelativePath = "Library/LaunchAgents/io.quillomar.desktop.plist";
// Written when the running executable's path cannot be had or is not valid UTF-8.
inline constexpr std::string_view kFallbackExecutablePath = "/Applications/Quillomar.app/Contents/MacOS/quillomar-desktop";
// What a file written for a disabled agent holds, and the only thing the reader looks for.
inline constexpr std::string_view kDisabledMarker = "<key>RunAtLoad</key>\n<false/>";

// HOME joined with the relative path: one "/" between the two unless HOME is empty (the path
// stays relative to the working folder) or already ends with "/". Nothing when HOME is unset or
// not valid UTF-8. Touches no file.
std::optional<std::string> macos_launch_agent_path();

using ExecutablePathSource = std::function<std::optional<std::string>()>;

// Whether launching at login is on. False only when the file holds the disabled marker byte for
// byte; every problem (no location, a missing, unreadable or non-UTF-8 file) answers true.
bool is_autostart_enabled();
// The same for the file at path (nothing: no location). Reads no environment variable.
bool is_autostart_enabled_at(const std::optional<std::string>& path);

// Writes the whole file for this choice, naming the running executable. Creates missing folders
// (0777 before the file-creation mask). The old file is replaced in one step by a file written
// beside it, so a failed write leaves it as it was; the new file keeps the old one's permission
// bits, and a first file gets 0666 before the mask. When the path is a symbolic link, the file it
// leads to is replaced and the link stays; a link that leads nowhere is left alone and nothing is
// written. Answers false when the file could not be written (it then holds what it held), true
// when it holds the choice; without a location nothing happens and the answer is true. Blocks
// until the new file is synced: not for the event-loop thread.
bool set_autostart_enabled(bool enabled, const ExecutablePathSource& executable_path = base::running_executable_path);
// The same for the file at path (nothing: no location). Reads no environment variable, so it may
// run on a thread of its own while the event loop changes the environment.
bool set_autostart_enabled_at(const std::optional<std::string>& path, bool enabled,
                              const ExecutablePathSource& executable_path = base::running_executable_path);

// The file's fourteen lines for this choice and executable path (escaped here).
std::string launch_agent_text(bool enabled, std::string_view executable_path);

}  // namespace quillomar::login_agent
