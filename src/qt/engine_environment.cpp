// SPDX-License-Identifier: MIT
#include "qt/engine_environment.h"

#include "qt/local_scheme.h"

namespace quillomar::shell::qt {

void prepare_engine_environment(const config::Context& context) {
  register_local_scheme(context.local_scheme);
}

}  // namespace quillomar::shell::qt
