// SPDX-License-Identifier: MIT
// The page script that defines the bridge object, window.__quillomar_bridge__, in a page before
// the page's own scripts run.
#pragma once

#include <string>
#include <string_view>

namespace quillomar::shell {

inline constexpr std::string_view kBridgeObjectName = "__quillomar_bridge__";

// Names on the shell's side of the transport: the page talks to one channel object with a
// method `call(key, id, command, arguments_json)` and a signal `answered(id, ok, payload)`.
struct BridgeChannel {
  std::string_view object;
  std::string_view call_method;
  std::string_view answer_signal;
};

// The script for one launch, for a page whose transport is the web channel transport object that
// the web engine defines as qt.webChannelTransport.
//
// It defines window.__quillomar_bridge__ as a frozen object that page scripts cannot replace or
// redefine, with invoke(cmd, args = {}, options = {}) returning a Promise that the shell settles:
// resolved with the answer, or rejected with the refusal text. Each call carries key and an id
// that is unique to the document, so answers meant for an earlier document are ignored. The
// transport is locked (frozen, not replaceable) so that answers reach only the bridge. Every
// built-in it relies on is taken before page scripts run, and the key is never handed to
// anything a page script can replace. options is accepted and not used.
//
// Everything placed into the script is JSON-escaped.
std::string bridge_script(std::string_view key, const BridgeChannel& channel);

}  // namespace quillomar::shell
