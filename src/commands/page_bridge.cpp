// SPDX-License-Identifier: MIT
#include "commands/page_bridge.h"

#include <cstdio>

#include "base/json.h"
#include "bridge/page_access.h"
#include "commands/command_registry.h"

namespace quillomar::commands {
namespace {

// Scheme, host and port of an address, for messages; never its path, query or fragment.
std::string origin_of(const config::PageAddress& address) {
  auto url = address.url();
  if (!url) return "a page without a usable address";
  std::string origin = url->scheme + "://" + url->host;
  if (url->port) origin += ":" + std::to_string(*url->port);
  return origin;
}

}  // namespace

// Runs when the last shared_ptr to the resolver goes, so a handler that keeps one postpones this
// rejection.
CallResolver::~CallResolver() {
  if (!answered_.load()) settle(false, "Command " + command_ + " was dropped without an answer");
}

void CallResolver::resolve(std::string json) {
  // The parsed value is thrown away and the original text delivered. Text that fails to parse uses
  // up the call's one answer, so a later valid resolve is ignored.
  if (!json::parse(json)) {
    reject("Command " + command_ + " gave an answer that is not JSON");
    return;
  }
  settle(true, std::move(json));
}

void CallResolver::reject(std::string message) { settle(false, std::move(message)); }

void CallResolver::settle(bool ok, std::string payload) {
  // The exchange sets the flag and reads its old value in one step, so of two threads answering
  // together only the one that saw false delivers. The flag is up before deliver_ runs, so
  // answered() may be true while delivery is still going on.
  if (answered_.exchange(true)) return;
  if (deliver_) deliver_(ok, std::move(payload));
}

PageBridge::PageBridge(const config::Context& context, bridge::BridgeKey key, shell::CommandHandler handler, Desktop& desktop,
                       NativeObjects& objects, bridge::KeyMismatchLog::Clock now)
    : context_(context),
      key_(std::move(key)),
      handler_(std::move(handler)),
      core_(context, desktop),
      families_(context, desktop, objects, paths::read_path_environment()),
      mismatches_(std::move(now)) {}

bool PageBridge::accepts_key(std::string_view key, const std::vector<config::PageAddress>& page_addresses) {
  if (key_.matches(key)) return true;
  // dropped decides whether this mismatch gets a line; without one the call is refused silently.
  auto line = mismatches_.dropped(key.empty(), origin_of(page_addresses.empty() ? config::PageAddress() : page_addresses.front()));
  if (line) std::fprintf(stderr, "%s\n", line->c_str());
  return false;
}

void PageBridge::document_opened(std::string_view key, const CallSource& source,
                                 const std::vector<config::PageAddress>& page_addresses) {
  // The key comes first, so an announcement that fails it changes neither the recorded addresses
  // nor the families' objects.
  if (!accepts_key(key, page_addresses)) return;
  documents_.opened(source.webview_label, source.document, page_addresses);
  families_.document_opened(source.webview_label, source.document);
}

void PageBridge::webview_closed(const std::string& webview_label) {
  documents_.webview_closed(webview_label);
  families_.webview_closed(webview_label);
}

std::vector<config::PageAddress> PageBridge::held_addresses(const CallSource& source,
                                                           const std::vector<config::PageAddress>& page_addresses) const {
  // The document's addresses from its announcement, then those of the moment. A document that
  // never announced itself gets none.
  std::vector<config::PageAddress> addresses;
  // A missing record and an empty one end alike, in an empty list; the addresses of the moment
  // never suffice alone. With one recorded and two current addresses the list has three, repeats
  // included.
  const auto* recorded = documents_.find(source.webview_label, source.document);
  if (recorded && !recorded->empty()) {
    addresses = *recorded;
    addresses.insert(addresses.end(), page_addresses.begin(), page_addresses.end());
  }
  return addresses;
}

// Callers must tell the two empty outcomes apart: nullopt means the key failed, an empty vector
// means no recorded addresses. The latter has to be treated as a refusal, since a loop over it
// would meet no objection.
std::optional<std::vector<config::PageAddress>> PageBridge::caller_addresses(
    std::string_view key, const CallSource& source, const std::vector<config::PageAddress>& page_addresses) {
  if (!accepts_key(key, page_addresses)) return std::nullopt;
  return held_addresses(source, page_addresses);
}

void PageBridge::receive(PageCall call, CallResolver::Deliver deliver) {
  if (!accepts_key(call.key, call.page_addresses)) return;
  // Made only after the key check, because a resolver's destructor answers and a call with a wrong
  // key must get no answer. It is shared so that the program's handler can keep it and answer
  // later.
  auto resolver = std::make_shared<CallResolver>(call.command, std::move(deliver));
  // Exactly 8388608 bytes still pass; one more is refused.
  if (call.arguments_json.size() > kMaxArgumentBytes) {
    resolver->reject("Command " + call.command + " refused: its arguments are larger than " +
                     std::to_string(kMaxArgumentBytes) + " bytes");
    return;
  }
  // Every address the call is held to must allow it.
  const std::vector<config::PageAddress> addresses = held_addresses(call.source, call.page_addresses);
  // Starting from Refused covers an empty address list, for which the loop below never runs.
  bridge::AccessDecision decision{bridge::AccessDecision::Route::Refused, bridge::not_allowed_text(call.command)};
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    bridge::AccessDecision for_address = bridge::check_access(context_, addresses[i], call.source.window_label, call.command);
    // The first address sets the route and later ones can only turn it into a refusal: Shell,
    // Refused, Shell ends as Refused. With several refusals the last one's text is sent.
    if (i == 0 || for_address.route == bridge::AccessDecision::Route::Refused) decision = std::move(for_address);
  }
  switch (decision.route) {
    case bridge::AccessDecision::Route::Refused:
      resolver->reject(std::move(decision.refusal));
      return;
    case bridge::AccessDecision::Route::Shell: {
      const RegisteredCommand* registered = find_command(call.command);
      // A command missing from the registry also goes to core_, not just one registered with
      // another kind of handler.
      if (registered && std::holds_alternative<FamilyHandler>(registered->handler)) {
        families_.serve(call.command, call.source, call.arguments_json, *resolver);
      } else {
        core_.serve(call.command, call.source, call.arguments_json, *resolver);
      }
      return;
    }
    case bridge::AccessDecision::Route::Program: {
      // An empty handler_ counts as not taken. If the handler returns false after answering, the
      // reject below has no effect; if it returns true and lets the resolver go unanswered, the
      // destructor rejects the call.
      bool taken = handler_ && handler_(shell::Invoke{call.command, call.arguments_json, resolver});
      if (!taken) resolver->reject(bridge::not_found_text(call.command));
      return;
    }
  }
}

}  // namespace quillomar::commands
