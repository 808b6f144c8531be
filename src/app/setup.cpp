// SPDX-License-Identifier: MIT
#include "app/setup.h"

#include "login_agent/launch_agent.h"

namespace quillomar::app {

shell::Status setup_step(const std::shared_ptr<shell::AppHandle>& app, const RunSettings& settings,
                         const connectivity::PageFlags& flags) {
  // The login agent file is rewritten at every start, so it names the copy that started last.
  const bool autostart = login_agent::is_autostart_enabled();
  login_agent::set_autostart_enabled(autostart);

  (void)autostart;  // the tray's check item starts in this state
  (void)app;
  (void)settings;
  (void)flags;
  return {};
}

}  // namespace quillomar::app
