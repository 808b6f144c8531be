// SPDX-License-Identifier: MIT
#include "qt/engine_environment.h"

#include "qt/assistive_technology.h"
#include "qt/local_scheme.h"

namespace quillomar::shell::qt {

EngineEnvironment prepare_engine_environment(const config::Context& context,
                                             std::chrono::milliseconds accessibility_answer_limit) {
  register_local_scheme(context.local_scheme);
  EngineEnvironment environment;
  environment.assistive_technology = assistive_technology_on(accessibility_answer_limit);
  prepare_engine_accessibility(environment.assistive_technology);
  return environment;
}

}  // namespace quillomar::shell::qt
