// SPDX-License-Identifier: MIT
#include "connectivity/offline_choice_command.h"

#include "connectivity/probe.h"

namespace quillomar::connectivity {

// Each wrapper returns a handler that holds the next one, compares the call's command with its own
// name, answers a match with the text true or false read from shared state at that moment, and
// hands other calls on.
shell::CommandHandler with_offline_choice_command(shell::CommandHandler next, PageFlags flags) {
  return [next = std::move(next), flags = std::move(flags)](shell::Invoke call) {
    // An empty next ends the chain, and false reports the call as not handled.
    if (call.command != kOfflineChoiceCommand) return next ? next(std::move(call)) : false;
    call.resolver->resolve(flags.manual_offline->load() ? "true" : "false");
    return true;
  };
}

shell::CommandHandler with_proxy_refusal_command(shell::CommandHandler next) {
  return [next = std::move(next)](shell::Invoke call) {
    if (call.command != kProxyRefusalCommand) return next ? next(std::move(call)) : false;
    call.resolver->resolve(last_probe_outcome() == ProbeOutcome::ProxyRefused ? "true" : "false");
    return true;
  };
}

}  // namespace quillomar::connectivity
