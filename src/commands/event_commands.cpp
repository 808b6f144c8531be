// SPDX-License-Identifier: MIT
// The event family: pages listen to named events and emit them to every listener or to the
// listeners of one window; a listener's handler is called with {"event", "id", "payload"}.
#include <algorithm>

#include "base/ascii.h"
#include "commands/page_families.h"
#include "commands/page_limits.h"

namespace quillomar::commands {
namespace {

// Reads the "event" argument that each command of this family needs. A bad name is recorded in
// args instead of thrown, so callers read their other arguments too and dereference the result
// only after args.ok() holds.
std::optional<std::string> event_name(bridge::Arguments& args) {
  auto name = args.text("event", limits::kEventNameBytes);
  if (name && !is_valid_event_name(*name)) {
    args.fail(args.name("event") + " must be a name of letters, digits, \"-\", \"/\", \":\" and \"_\"");
    return std::nullopt;
  }
  return name;
}

}  // namespace

// Judges the name byte by byte, so the length limit counts bytes and a letter outside ASCII is
// refused. "menu:open/1" passes; "menu.open" and "menu open" do not.
bool is_valid_event_name(std::string_view name) {
  if (name.empty() || name.size() > limits::kEventNameBytes) return false;
  for (char c : name) {
    bool allowed = base::is_ascii_letter(c) || base::is_ascii_digit(c) || c == '-' || c == '/' || c == ':' || c == '_';
    if (!allowed) return false;
  }
  return true;
}

PageFamilies::Answer PageFamilies::event_listen(const FamilyCall& call) {
  bridge::Arguments& args = call.args;
  auto event = event_name(args);
  double handler = args.handler();
  // Zero stands for no handler. Testing args.ok() first keeps an earlier failure, such as a bad
  // event name, as the one reported.
  if (args.ok() && handler == 0) args.fail(args.name("handler") + " is missing: give the function to call");
  if (!args.ok() || !require_shown(call.page, args)) return std::nullopt;
  // The limit is per page over all its events, while listeners_ holds the listeners of every page,
  // so the page's own are counted afresh here.
  std::size_t held = std::count_if(listeners_.begin(), listeners_.end(),
                                   [&](const auto& entry) { return entry.second.page == call.page; });
  if (held >= limits::kListenersPerPage) {
    args.fail("a page holds at most " + std::to_string(limits::kListenersPerPage) + " listeners");
    return std::nullopt;
  }
  // The id comes from one counter for all pages. It is answered as a double, which holds whole
  // numbers exactly up to 2^53.
  std::uint64_t id = next_listener_++;
  listeners_.emplace(id, Listener{call.page, call.source.window_label, *event, handler});
  return json::Value(double(id));
}

PageFamilies::Answer PageFamilies::event_unlisten(const FamilyCall& call) {
  bridge::Arguments& args = call.args;
  auto event = event_name(args);
  auto id = args.id("id");
  if (!args.ok()) return std::nullopt;
  auto found = listeners_.find(*id);
  // An id that is unknown, held by another page or registered for another event gets the same
  // text, so the answer does not reveal other pages' listeners.
  if (found == listeners_.end() || found->second.page != call.page || found->second.event != *event) {
    args.fail("listener " + std::to_string(*id) + " for event \"" + *event + "\" not found");
    return std::nullopt;
  }
  // Copied before the erase, which destroys the entry that found points at; forget_handler still
  // needs the value.
  double handler = found->second.handler;
  listeners_.erase(found);
  objects_.forget_handler(call.page, handler);
  return json::Value();
}

PageFamilies::Answer PageFamilies::event_emit(const FamilyCall& call) { return emit_event(call, false); }

PageFamilies::Answer PageFamilies::event_emit_to(const FamilyCall& call) { return emit_event(call, true); }

PageFamilies::Answer PageFamilies::emit_event(const FamilyCall& call, bool to_one_window) {
  bridge::Arguments& args = call.args;
  auto event = event_name(args);
  std::optional<std::string> target;
  if (to_one_window) target = args.text("target", limits::kIdBytes);
  const json::Value* given = args.member("payload");
  json::Value payload = given ? *given : json::Value();
  if (!args.ok()) return std::nullopt;
  // Measured as JSON text, the form in which it is delivered: the three-letter text abc counts as
  // five bytes with its quotes.
  if (payload.dump().size() > limits::kEventPayloadBytes) {
    args.fail(args.name("payload") + " is larger than " + std::to_string(limits::kEventPayloadBytes) +
              " bytes as JSON");
    return std::nullopt;
  }
  // An unknown target window is a failure, but a known window without a matching listener is not:
  // the loop below then delivers nothing and the call still succeeds.
  if (target) {
    auto windows = desktop_.window_labels();
    if (std::find(windows.begin(), windows.end(), *target) == windows.end()) {
      args.fail("window \"" + *target + "\" not found");
      return std::nullopt;
    }
  }
  // Handlers are called in the order they were added.
  for (const auto& [id, listener] : listeners_) {
    // Compares with the window label stored when the listener was added. Without a target,
    // listeners in every window match, the emitting page's own included.
    if (listener.event != *event || (target && listener.window != *target)) continue;
    json::Object delivery{{"event", *event}, {"id", double(id)}, {"payload", payload}};
    objects_.deliver(listener.page, listener.handler, json::Value(std::move(delivery)).dump());
  }
  return json::Value();
}

}  // namespace quillomar::commands
