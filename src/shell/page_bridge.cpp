// SPDX-License-Identifier: MIT
#include "shell/page_bridge.h"

#include <cstdio>

#include "shell/json.h"
#include "shell/page_access.h"

namespace quillomar::shell {
namespace {

// Scheme, host and port of an address, for messages; never its path, query or fragment.
std::string origin_of(std::string_view address) {
  // Serves only the log line for a dropped call, so an address that does not parse gives a fixed
  // phrase instead of an error.
  auto url = config::Url::parse(address);
  if (!url) return "a page without a usable address";
  std::string origin = url->scheme + "://" + url->host;
  if (url->port) origin += ":" + std::to_string(*url->port);
  return origin;
}

}  // namespace

// Runs when the last shared owner lets go, on that owner's thread. This is what answers a call
// whose handler took it and then forgot its resolver.
CallResolver::~CallResolver() {
  if (!answered_.load()) settle(false, "Command " + command_ + " was dropped without an answer");
}

void CallResolver::resolve(std::string json) {
  // Checked before settle, so that bad JSON does not use up the single answer and the rejection
  // can still be delivered.
  if (!json::parse(json)) {
    reject("Command " + command_ + " gave an answer that is not JSON");
    return;
  }
  settle(true, std::move(json));
}

void CallResolver::reject(std::string message) { settle(false, std::move(message)); }

void CallResolver::settle(bool ok, std::string payload) {
  // exchange returns the former value in one atomic step, so when two threads answer together only
  // one sees false and goes on to deliver.
  if (answered_.exchange(true)) return;
  if (deliver_) deliver_(ok, std::move(payload));
}

PageBridge::PageBridge(const config::Context& context, BridgeKey key, CommandHandler handler, Desktop& desktop)
    : context_(context), key_(std::move(key)), handler_(std::move(handler)), core_(context, desktop) {}

void PageBridge::receive(PageCall call, CallResolver::Deliver deliver) {
  // Must come before the resolver is made: a resolver dropped here would send a rejection from its
  // destructor, and a call with a bad key gets no answer.
  if (!key_.matches(call.key)) {
    std::fprintf(stderr, "page bridge: dropped a call with a %s key from %s\n", call.key.empty() ? "missing" : "wrong",
                 origin_of(call.page_addresses.empty() ? "" : call.page_addresses.front()).c_str());
    return;
  }
  auto resolver = std::make_shared<CallResolver>(call.command, std::move(deliver));
  // This refusal stands when the call names no page address, since the loop then never runs.
  AccessDecision decision{AccessDecision::Route::Refused, not_allowed_text(call.command)};
  for (std::size_t i = 0; i < call.page_addresses.size(); ++i) {
    AccessDecision for_address =
        check_access(context_, call.page_addresses[i], call.source.window_label, call.command);
    // The first address sets the decision, and a later one replaces it only by refusing. Shell
    // then Refused gives Refused, and Refused then Shell stays Refused. If all allow the call, the
    // route of the first is used.
    if (i == 0 || for_address.route == AccessDecision::Route::Refused) decision = std::move(for_address);
  }
  switch (decision.route) {
    case AccessDecision::Route::Refused:
      resolver->reject(std::move(decision.refusal));
      return;
    case AccessDecision::Route::Shell:
      core_.serve(call.command, call.source, call.arguments_json, *resolver);
      return;
    case AccessDecision::Route::Program: {
      // The handler shares ownership of the resolver, so it may keep it and answer after returning
      // true. False means that it does not know the command.
      bool taken = handler_ && handler_(Invoke{call.command, call.arguments_json, resolver});
      if (!taken) resolver->reject(not_found_text(call.command));
      return;
    }
  }
}

}  // namespace quillomar::shell
