// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

namespace quillomar::base {

// Starts body on a new detached thread with the default stack size. A thread that cannot be
// created is fatal: "failed to spawn thread" and the system's reason.
void spawn_detached(std::function<void()> body);

}  // namespace quillomar::base
