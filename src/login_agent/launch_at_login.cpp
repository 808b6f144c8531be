// SPDX-License-Identifier: MIT
#include "login_agent/launch_at_login.h"

#include <sys/stat.h>

#include <filesystem>

#include "base/replace_file.h"
#include "base/xdg_folders.h"

namespace quillomar::login_agent {
namespace {

#if defined(__APPLE__)
constexpr bool kDesktopReadsXdgAutostart = false;
#else
constexpr bool kDesktopReadsXdgAutostart = true;
#endif

bool exists(const std::optional<std::string>& path) {
  struct stat info {};
  return path && ::lstat(path->c_str(), &info) == 0;
}

}  // namespace

bool reconcile_launch_at_login(bool login_agent_answer, bool entry_was_written, EntryState entry) {
  switch (entry) {
    case EntryState::Enabled: return true;
    case EntryState::Disabled: return false;
    case EntryState::Missing: return !entry_was_written && login_agent_answer;
  }
  return login_agent_answer;
}

std::optional<std::string> entry_record_path() {
  std::optional<std::string> state = base::xdg::state_home(base::xdg::Environment::of_process());
  if (!state) return std::nullopt;
  return *state + "/io.quillomar.desktop/autostart-entry-written";
}

bool read_launch_at_login() {
  const bool answer = is_autostart_enabled();
  if (!kDesktopReadsXdgAutostart) return answer;
  const std::optional<std::string> entry = xdg_autostart_entry_path();
  if (!entry) return answer;
  return reconcile_launch_at_login(answer, exists(entry_record_path()), read_autostart_entry(*entry));
}

bool write_launch_at_login(bool enabled, const ExecutablePathSource& executable_path) {
  const bool agent_written = set_autostart_enabled(enabled, executable_path);
  if (!kDesktopReadsXdgAutostart) return agent_written;
  const std::optional<std::string> entry = xdg_autostart_entry_path();
  if (!entry) return agent_written;
  if (!write_autostart_entry(*entry, enabled, executable_path)) return false;
  const std::optional<std::string> record = entry_record_path();
  if (!record || exists(record)) return agent_written;
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(*record).parent_path(), ignored);
  // Only a later start reads the record; the choice is in the files already.
  (void)base::replace_file(*record, "The autostart entry was written; when it is missing, the user removed it.\n");
  return agent_written;
}

}  // namespace quillomar::login_agent
