// SPDX-License-Identifier: MIT
#include "app/setup.h"

namespace quillomar::app {

shell::Status setup_step(const std::shared_ptr<shell::AppHandle>& app, const RunSettings& settings,
                         const connectivity::PageFlags& flags) {
  (void)app;
  (void)settings;
  (void)flags;
  return {};
}

}  // namespace quillomar::app
