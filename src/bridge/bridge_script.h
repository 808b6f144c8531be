// SPDX-License-Identifier: MIT
// The page script that defines the bridge object, window.__quillomar_bridge__, in a page before
// the page's own scripts run.
#pragma once

#include <string>
#include <string_view>

namespace quillomar::bridge {

inline constexpr std::string_view kBridgeObjectName = "__quillomar_bridge__";

// Names on the shell's side of the transport: the page talks to one channel object with a
// method `call(key, id, command, arguments_json)` and a signal `answered(id, ok, payload)`; a
// method `opened(key, document)` by which a new document announces itself, and a signal
// `delivered(document, handler, payload)` that calls a handler of the document; methods
// `read_clipboard(key, id)` and `write_clipboard(key, id, text)`, answered like a call.
struct BridgeChannel {
  std::string_view object;
  std::string_view call_method;
  std::string_view answer_signal;
  std::string_view open_method;
  std::string_view event_signal;
  std::string_view read_clipboard_method;
  std::string_view write_clipboard_method;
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
// Each document picks a random tag; call ids are "<tag>:<n>", and the document announces its tag
// (with the key) before any call, and again when it is shown from the back-forward cache.
//
// Handlers: when args has a function as its own member "handler", the call carries a number in
// its place, under which the document keeps the function; the function is forgotten when the call
// is refused. A delivery for this document and a known handler calls it with the payload parsed
// from JSON; an empty payload forgets the handler instead. Deliveries for other documents and
// unknown handlers are ignored; an exception of a handler is thrown again outside the delivery.
//
// The clipboard: the engine gives script no clipboard access in any frame (a frame of another
// origin inside a platform page must not read it). The script replaces the document's
// navigator.clipboard.readText() and writeText(text) by requests over the transport, which the
// shell serves for platform documents only; a refusal rejects with a NotAllowedError as the
// engine's own refusal does. Frames keep the engine's functions, which are refused.
//
// Everything placed into the script is JSON-escaped.
std::string bridge_script(std::string_view key, const BridgeChannel& channel);

}  // namespace quillomar::bridge
