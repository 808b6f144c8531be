// SPDX-License-Identifier: MIT
#include "login_agent/launch_at_login.h"

#include <sys/stat.h>

#include <filesystem>

#include "base/replace_file.h"
#include "base/xdg_folders.h"

namespace quillomar::login_agent {
namespace {

#if defined(__APPLE__)
// Merges the login agent file, the autostart entry and a record of having written that entry into
// one answer, and writes a choice back to them. LoginFiles::of_process() collects the paths, and
// the overloads that take a LoginFiles work from those paths. Where this constant is false, entry
// and record stay unset, and reading and writing both stop after the login agent file.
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
  // Reached only when entry holds none of the values above; without a return here the function
  // would run off its end, which is undefined behaviour.
  return login_agent_answer;
}

std::optional<std::string> entry_record_path() {
  std::optional<std::string> state = base::xdg::state_home(base::xdg::Environment::of_process());
  if (!state) return std::nullopt;
  return *state + "/io.quillomar.desktop/autostart-entry-written";
}

LoginFiles LoginFiles::of_process() {
  LoginFiles files;
  files.agent = macos_launch_agent_path();
  if (kDesktopReadsXdgAutostart) {
    files.entry = xdg_autostart_entry_path();
    files.record = entry_record_path();
  }
  return files;
}

bool read_launch_at_login() { return read_launch_at_login(LoginFiles::of_process()); }

bool read_launch_at_login(const LoginFiles& files) {
  const bool answer = is_autostart_enabled_at(files.agent);
  if (!files.entry) return answer;
  // An unset record path counts as no record, so a missing entry then leaves the login agent's
  // answer standing.
  return reconcile_launch_at_login(answer, exists(files.record), read_autostart_entry(*files.entry));
}

bool write_launch_at_login(bool enabled, const ExecutablePathSource& executable_path) {
  return write_launch_at_login(LoginFiles::of_process(), enabled, executable_path);
}

bool write_launch_at_login(const LoginFiles& files, bool enabled, const ExecutablePathSource& executable_path) {
  // The result is held back rather than returned at once, so the entry is still written when the
  // agent file could not be.
  const bool agent_written = set_autostart_enabled_at(files.agent, enabled, executable_path);
  if (!files.entry) return agent_written;
  // Leaving before the record is written matters: a record without an entry would make the next
  // read take the entry as removed by the user and answer false.
  if (!write_autostart_entry(*files.entry, enabled, executable_path)) return false;
  const std::optional<std::string>& record = files.record;
  if (!record || exists(record)) return agent_written;
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(*record).parent_path(), ignored);
  // Only a later start reads the record; the choice is in the files already.
  (void)base::replace_file(*record, "The autostart entry was written; when it is missing, the user removed it.\n");
  return agent_written;
}

}  // namespace quillomar::login_agent
