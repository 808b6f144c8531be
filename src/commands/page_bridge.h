// SPDX-License-Identifier: MIT
// The shell's side of the page bridge, without the toolkit: checks the per-launch key of each
// page call, applies the access rules and hands the call to the shell's core commands or to the
// program's command handler. The backend carries calls in and answers out.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/bridge_key.h"
#include "bridge/document_addresses.h"
#include "bridge/key_mismatch_log.h"
#include "commands/core_commands.h"
#include "commands/native_objects.h"
#include "commands/page_families.h"
#include "config/context.h"
#include "shell/shell.h"

namespace quillomar::commands {

// Settles one page call: the first answer is delivered, later ones are ignored. A resolver
// dropped without an answer rejects the call, so every call that passed the key check is
// answered exactly once. Any thread; deliver runs on the thread that answers.
class CallResolver final : public shell::Resolver {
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
  // The calling page's address as the shell knows it at the moment of the call. While a navigation
  // is under way the shell may know two: the document that is shown and the one that is being
  // loaded. The call is served only when the access rules allow it for each of them, and for each
  // address recorded for the calling document when it announced itself.
  std::vector<config::PageAddress> page_addresses;
  CallSource source;           // the window and web view of the calling page, and its document
};

class PageBridge {
 public:
  // The largest argument object a call may carry, as JSON text; a larger one is refused before
  // it is read. It leaves room for the largest image a page may hand over as an array of numbers.
  static constexpr std::size_t kMaxArgumentBytes = 8 * 1024 * 1024;

  // context, desktop and objects must outlive the bridge. The base directories that pages
  // resolve come from this process's environment. now is the clock of the key-mismatch lines.
  PageBridge(const config::Context& context, bridge::BridgeKey key, shell::CommandHandler handler, Desktop& desktop,
             NativeObjects& objects, bridge::KeyMismatchLog::Clock now = std::chrono::steady_clock::now);

  const bridge::BridgeKey& key() const { return key_; }

  // Event-loop thread. A call whose key is missing or wrong is dropped: deliver is never called,
  // and a line, without the key, goes to standard error (see KeyMismatchLog for how many). Every
  // other call is answered exactly once through deliver, now or later, from whichever thread
  // answers it. A call whose arguments are larger than kMaxArgumentBytes is refused before
  // anything else looks at it, and a call from a document that has not announced itself (or was
  // forgotten, see DocumentAddresses) is refused.
  void receive(PageCall call, CallResolver::Deliver deliver);

  // Event-loop thread. The bridge script of a new document announces it, with the key, before the
  // document's own scripts run: the objects and listeners of the web view's earlier documents go,
  // and page_addresses, the addresses the shell knows for the page at this moment, are recorded
  // for the document. The web engine has taken the document's navigation in by the time its
  // announcement arrives (the announcement waits for the transport's first answer), so they are
  // the document's own, or, when the document has started another navigation already, its own
  // and the target, which only narrows what it may call. An announcement with a missing or
  // wrong key is dropped like such a call.
  void document_opened(std::string_view key, const CallSource& source, const std::vector<config::PageAddress>& page_addresses);
  // Event-loop thread. For a request that the shell serves beside the commands (the clipboard):
  // the addresses the calling document is held to, as a call is (those recorded when it announced
  // itself, then page_addresses, those of the moment); every one must allow the request. Empty for
  // a document that never announced itself or was forgotten; nothing when the key is missing or
  // wrong, which is dropped and reported as for a call.
  std::optional<std::vector<config::PageAddress>> caller_addresses(
      std::string_view key, const CallSource& source, const std::vector<config::PageAddress>& page_addresses);
  const config::Context& context() const { return context_; }

  // Event-loop thread. The web view's page is gone (its renderer ended, or the view closed).
  void webview_closed(const std::string& webview_label);

 private:
  bool accepts_key(std::string_view key, const std::vector<config::PageAddress>& page_addresses);
  std::vector<config::PageAddress> held_addresses(const CallSource& source,
                                                  const std::vector<config::PageAddress>& page_addresses) const;

  const config::Context& context_;
  bridge::BridgeKey key_;
  shell::CommandHandler handler_;
  CoreCommands core_;
  PageFamilies families_;
  bridge::DocumentAddresses documents_;
  bridge::KeyMismatchLog mismatches_;
};

}  // namespace quillomar::commands
