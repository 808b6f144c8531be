// SPDX-License-Identifier: MIT
// The shell's side of the page bridge, without the toolkit: checks the per-launch key of each
// page call, applies the access rules and hands the call to the shell's core commands or to the
// program's command handler. The backend carries calls in and answers out.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/context.h"
#include "shell/bridge_key.h"
#include "shell/core_commands.h"
#include "shell/shell.h"

namespace quillomar::shell {

// Settles one page call: the first answer is delivered, later ones are ignored. A resolver
// dropped without an answer rejects the call, so every call that passed the key check is
// answered exactly once. Any thread; deliver runs on the thread that answers.
class CallResolver final : public Resolver {
 public:
  // ok: payload is the JSON text of the result; otherwise it is the refusal text.
  using Deliver = std::function<void(bool ok, std::string payload)>;

  CallResolver(std::string command, Deliver deliver)
      : command_(std::move(command)), deliver_(std::move(deliver)) {}
  ~CallResolver() override;

  // A json that does not parse as JSON is turned into a rejection instead.
  void resolve(std::string json) override;
  void reject(std::string message) override;
  bool answered() const { return answered_.load(); }

 private:
  void settle(bool ok, std::string payload);

  std::string command_;
  Deliver deliver_;
  std::atomic<bool> answered_{false};
};

// One call as the backend received it.
struct PageCall {
  std::string key;             // as the call carried it; empty when it carried none
  std::string command;
  std::string arguments_json;  // the argument object as JSON text
  // The calling page's address as the shell knows it. While a navigation is under way the shell
  // may know two: the document that is shown and the one that is being loaded. The call is then
  // served only when the access rules allow it for each of them.
  std::vector<std::string> page_addresses;
  CallSource source;           // the window and web view of the calling page
};

class PageBridge {
 public:
  // context and desktop must outlive the bridge.
  PageBridge(const config::Context& context, BridgeKey key, CommandHandler handler, Desktop& desktop);

  const BridgeKey& key() const { return key_; }

  // Event-loop thread. A call whose key is missing or wrong is dropped: deliver is never called,
  // and one line, without the key, goes to standard error. Every other call is answered exactly
  // once through deliver, now or later, from whichever thread answers it.
  void receive(PageCall call, CallResolver::Deliver deliver);

 private:
  const config::Context& context_;
  BridgeKey key_;
  CommandHandler handler_;
  CoreCommands core_;
};

}  // namespace quillomar::shell
