// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <functional>

#include "config/context.h"

namespace quillomar::app {

inline constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;

// The built-in context, its access table derived from the shell's registered commands.
base::Result<config::Context> build_app_context();

// Runs build on a thread of its own with the given stack and waits for it; the context is large.
// Fatal (status 101) when the thread cannot be created or build fails: answers an Error or throws.
config::Context build_context_on_thread(
    const std::function<base::Result<config::Context>()>& build = build_app_context,
    std::size_t stack_size = kContextThreadStack);

}  // namespace quillomar::app
