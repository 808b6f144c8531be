// SPDX-License-Identifier: MIT
#include "app/setup.h"

#include "connectivity/page_source.h"

namespace quillomar::app {

shell::Status setup_step(const std::shared_ptr<shell::AppHandle>& app, const RunSettings& settings,
                         const connectivity::PageFlags& flags) {
  // Last: the first choice of page source, which also starts the reconnect monitor.
  connectivity::choose_initial_page(app, flags, settings.page_settings());
  return {};
}

}  // namespace quillomar::app
