// SPDX-License-Identifier: MIT
#include "app/setup.h"

#include "connectivity/page_source.h"
#include "single_instance/guard_listener.h"

namespace quillomar::app {

shell::Status setup_step(const std::shared_ptr<shell::AppHandle>& app, const RunSettings& settings,
                         const connectivity::PageFlags& flags) {
  // Login agent file: read the launch-at-login answer and write it back.

  // Guard listener: from here on a later launch wakes this copy.
  single_instance::start_guard_listener(app, settings.guard_address);

  // Tray menu and tray icon.

  // First page source and the reconnect monitor.
  connectivity::choose_initial_page(app, flags, settings.page_settings());

  return {};
}

}  // namespace quillomar::app
