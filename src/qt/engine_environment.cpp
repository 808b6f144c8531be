// SPDX-License-Identifier: MIT
#include "qt/engine_environment.h"

#include <string>

#include "config/settings.h"
#include "qt/assistive_technology.h"
#include "qt/color_scheme_setting.h"
#include "qt/local_scheme.h"
#include "qt/spelling_setup.h"

namespace quillomar::shell::qt {

// Hands each start-time setting to its own helper and returns only the spelling languages; the
// other three calls leave the caller nothing to pass on.
EngineEnvironment prepare_engine_environment(const config::Context& context, appearance::ColorScheme scheme,
                                             bool assistive_technology) {
  register_local_scheme(context.local_scheme);
  apply_color_scheme(scheme);
  EngineEnvironment environment;
  // The profile that takes these languages is made only later, so they travel back in the result.
  // fromStdString reads both names as UTF-8.
  environment.spelling_languages = prepare_spelling(QString::fromStdString(context.identifier),
                                                    QString::fromStdString(context.package.package_name));
  prepare_engine_accessibility(assistive_technology);
  return environment;
}

}  // namespace quillomar::shell::qt
