// SPDX-License-Identifier: MIT
#include "app/setup.h"

#include "login_agent/launch_agent.h"
#include "tray/tray.h"

namespace quillomar::app {

shell::Status setup_step(const std::shared_ptr<shell::AppHandle>& app, const RunSettings& settings,
                         const connectivity::PageFlags& flags) {
  // The login agent file is rewritten at every start, so it names the copy that started last.
  const bool autostart = login_agent::is_autostart_enabled();
  login_agent::set_autostart_enabled(autostart);

  // The check item `autostart` starts in the answer; a tray that cannot be made fails the step.
  if (shell::Status tray = tray::build_tray(app, autostart, flags, settings); !tray) return tray;

  return {};
}

}  // namespace quillomar::app
