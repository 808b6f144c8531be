// SPDX-License-Identifier: MIT
#include "commands/core_commands.h"

#include <algorithm>
#include <cmath>

#include "bridge/page_access.h"
#include "commands/call_parts.h"
#include "commands/command_registry.h"
#include "commands/page_families.h"
#include "commands/page_limits.h"
#include "config/settings.h"

namespace quillomar::commands {
namespace {

using json::Array;
using json::Object;
using json::Value;

// Answers page calls about the application, its windows and its web views with JSON values built
// from the context and the desktop. serve() parses the call, looks up the handler, runs it and
// gives the resolver one answer. A handler returns a value, or returns nothing after writing its
// reason into the call's error; an empty Value() is a successful answer, not a failure. Handlers
// that concern the caller's own window or web view find it by the labels in the call's source, not
// by anything in the page's arguments.
Value position(shell::Position p) { return Object{{"x", p.x}, {"y", p.y}}; }
Value size(shell::Size s) { return Object{{"width", s.width}, {"height", s.height}}; }

Value monitor(const MonitorFacts& m) {
  return Object{{"name", m.name}, {"position", position(m.position)}, {"size", size(m.size)},
                {"scale_factor", m.scale_factor}};
}

// The right and bottom edges are excluded, so adjoining monitors do not both claim a point: with
// two 1920 wide monitors at x 0 and 1920, x = 1920 lies on the second only.
bool contains(const MonitorFacts& m, double x, double y) {
  return x >= m.position.x && x < m.position.x + m.size.width && y >= m.position.y &&
         y < m.position.y + m.size.height;
}

// The first match wins where monitors overlap. A point on no monitor gives an empty Value, so the
// call still succeeds.
Value monitor_at(const std::vector<MonitorFacts>& monitors, double x, double y) {
  auto found = std::find_if(monitors.begin(), monitors.end(),
                            [&](const MonitorFacts& m) { return contains(m, x, y); });
  return found == monitors.end() ? Value() : monitor(*found);
}

std::optional<double> number_member(const Value& args, std::string_view key) {
  const Value* member = args.find(key);
  const double* n = member ? member->as_number() : nullptr;
  // A missing member and one that is no number end alike as nothing, which leaves callers a single
  // check.
  return n ? std::optional<double>(*n) : std::nullopt;
}

const std::string* string_member(const Value& args, std::string_view key) {
  const Value* member = args.find(key);
  return member ? member->as_string() : nullptr;
}

}  // namespace

void CoreCommands::serve(std::string_view command, const CallSource& source, std::string_view arguments_json,
                         shell::Resolver& resolver) {
  const CallParts call = open_call(command, arguments_json, resolver);
  // open_call has already rejected the call, so going on would answer it twice.
  if (!call.arguments) return;
  const RegisteredCommand* registered = find_command(command);
  // get_if gives null for a row whose handler belongs to PageFamilies. Such a command and an
  // unregistered one both leave answer and error empty and end in the "not found" text.
  const CoreHandler* handler = registered ? std::get_if<CoreHandler>(&registered->handler) : nullptr;
  std::string error;
  std::optional<Value> answer;
  // The call refers to the local error string, which is how a handler that receives a const call
  // can still report its reason. Both live only until serve() returns, so a handler must not keep
  // the call.
  if (handler) answer = (this->**handler)(CoreCall{command, source, *call.arguments, error});
  if (answer) {
    resolver.resolve(answer->dump());
  } else {
    // Commands of the other families do not get here through the bridge, which hands them to
    // PageFamilies, and neither do names that are not registered, which it refuses first.
    resolver.reject(error.empty() ? bridge::not_found_text(command) : error);
  }
}

// ---------------------------------------------------------------- app

CoreCommands::Answer CoreCommands::app_name(const CoreCall&) { return Value(context_.package.name); }

CoreCommands::Answer CoreCommands::app_version(const CoreCall&) {
  const auto& v = context_.package.version;
  return Value(std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch));
}

CoreCommands::Answer CoreCommands::app_identifier(const CoreCall&) { return Value(context_.identifier); }

// The application runs unpackaged, in the shell's development mode.
CoreCommands::Answer CoreCommands::app_packaging_kind(const CoreCall&) { return Value(); }

CoreCommands::Answer CoreCommands::app_shell_version(const CoreCall&) { return Value(config::kShellVersion); }

// Listeners for application-level notifications. This desktop sends none, so a listener would
// never be called: the shell hands out ids and keeps nothing, and removing is always done.
bool CoreCommands::has_notification_name(const CoreCall& call) {
  const std::string* event = string_member(call.args, "event");
  if (!event) {
    call.error = std::string(call.command) + " needs the name of a notification in \"event\"";
    return false;
  }
  // As with the missing name above, the error is filled before false is returned, so handlers can
  // return nothing at once.
  if (!is_valid_event_name(*event)) {
    call.error = std::string(call.command) + ": \"event\" must be a name of 1 to " +
                 std::to_string(limits::kEventNameBytes) + " letters, digits, \"-\", \"/\", \":\" and \"_\"";
    return false;
  }
  return true;
}

CoreCommands::Answer CoreCommands::app_add_listener(const CoreCall& call) {
  if (!has_notification_name(call)) return std::nullopt;
  // Removal does not touch the counter, so an id is not handed out again after its listener is
  // removed.
  return Value(next_listener_id_++);
}

CoreCommands::Answer CoreCommands::app_remove_listener(const CoreCall& call) {
  if (!has_notification_name(call)) return std::nullopt;
  // Only the presence of a number is checked. With no listeners stored there is nothing to compare
  // it with, and an id that was never handed out is accepted too.
  if (!number_member(call.args, "id")) {
    call.error = "app.remove_listener needs the listener's \"id\"";
    return std::nullopt;
  }
  return Value();
}

CoreCommands::Answer CoreCommands::app_remove_all_listeners(const CoreCall& call) {
  if (!has_notification_name(call)) return std::nullopt;
  return Value();
}

// ---------------------------------------------------------------- window

CoreCommands::Answer CoreCommands::window_list(const CoreCall&) {
  Array labels;
  for (auto& label : desktop_.window_labels()) labels.emplace_back(std::move(label));
  return Value(std::move(labels));
}

CoreCommands::Answer CoreCommands::window_available_monitors(const CoreCall&) {
  Array all;
  for (const auto& m : desktop_.monitors()) all.push_back(monitor(m));
  return Value(std::move(all));
}

CoreCommands::Answer CoreCommands::window_primary_monitor(const CoreCall&) {
  auto monitors = desktop_.monitors();
  // The first monitor in the desktop's list counts as the primary one; front() needs the test for
  // an empty list before it.
  return monitors.empty() ? Value() : monitor(monitors.front());
}

CoreCommands::Answer CoreCommands::window_monitor_from_point(const CoreCall& call) {
  auto x = number_member(call.args, "x");
  auto y = number_member(call.args, "y");
  // This tests whether the numbers are present, not their values, so the point 0, 0 is accepted.
  if (!x || !y) {
    call.error = "window.monitor_from_point needs the numbers \"x\" and \"y\"";
    return std::nullopt;
  }
  return monitor_at(desktop_.monitors(), *x, *y);
}

CoreCommands::Answer CoreCommands::window_current_monitor(const CoreCall& call) {
  auto w = calling_window(call);
  if (!w) return std::nullopt;
  // The window's centre decides. A window at x 1800 and 400 wide has its centre at 2000, so with
  // 1920 wide monitors at 0 and 1920 it counts as being on the second. If the centre lies on no
  // monitor, the answer is an empty Value.
  return monitor_at(desktop_.monitors(), w->outer_position.x + w->outer_size.width / 2.0,
                    w->outer_position.y + w->outer_size.height / 2.0);
}

CoreCommands::Answer CoreCommands::window_cursor_position(const CoreCall&) {
  return position(desktop_.cursor_position());
}

CoreCommands::Answer CoreCommands::window_toggle_maximize(const CoreCall& call) {
  // A false result is reported as a missing window; the new maximized state is not part of the
  // answer.
  if (desktop_.toggle_maximized(call.source.window_label)) return Value();
  call.error = "window " + call.source.window_label + " not found";
  return std::nullopt;
}

// Asks the desktop on each call, so a window that has gone since the last one is noticed. The
// error is written here, and handlers only have to pass the nothing on.
std::optional<WindowFacts> CoreCommands::calling_window(const CoreCall& call) {
  auto facts = desktop_.window(call.source.window_label);
  if (!facts) call.error = "window " + call.source.window_label + " not found";
  return facts;
}

// These overloads turn window facts of different types into JSON, and an unset optional string
// becomes an empty Value. Text must arrive as a std::string: a plain character pointer would
// prefer the conversion to bool and be answered as true or false.
Value CoreCommands::fact_value(bool fact) { return Value(fact); }
Value CoreCommands::fact_value(double fact) { return Value(fact); }
Value CoreCommands::fact_value(const std::string& fact) { return Value(fact); }
Value CoreCommands::fact_value(const std::optional<std::string>& fact) { return fact ? Value(*fact) : Value(); }
Value CoreCommands::fact_value(shell::Position fact) { return position(fact); }
Value CoreCommands::fact_value(shell::Size fact) { return size(fact); }

// ---------------------------------------------------------------- webview

CoreCommands::Answer CoreCommands::webview_list(const CoreCall&) {
  Array all;
  for (const auto& v : desktop_.webviews()) {
    Object entry;
    entry.emplace("label", v.label);
    entry.emplace("window_label", v.window_label);
    all.emplace_back(std::move(entry));
  }
  return Value(std::move(all));
}

CoreCommands::Answer CoreCommands::webview_toggle_devtools(const CoreCall& call) {
  if (desktop_.toggle_devtools(call.source.webview_label)) return Value();
  call.error = "web view " + call.source.webview_label + " not found";
  return std::nullopt;
}

std::optional<WebviewFacts> CoreCommands::calling_webview(const CoreCall& call) {
  auto webviews = desktop_.webviews();
  auto own = std::find_if(webviews.begin(), webviews.end(),
                          [&](const WebviewFacts& v) { return v.label == call.source.webview_label; });
  // Returns a copy, since own points into the local list, which ends with this function.
  if (own != webviews.end()) return *own;
  call.error = "web view " + call.source.webview_label + " not found";
  return std::nullopt;
}

CoreCommands::Answer CoreCommands::webview_position(const CoreCall& call) {
  auto own = calling_webview(call);
  // calling_webview() has already written the reason, so nothing is added here.
  if (!own) return std::nullopt;
  return position(own->position);
}

// Looks the web view up afresh instead of sharing a lookup with webview_position, so a page that
// asks for both may see a change made between the two calls.
CoreCommands::Answer CoreCommands::webview_size(const CoreCall& call) {
  auto own = calling_webview(call);
  if (!own) return std::nullopt;
  return size(own->size);
}

}  // namespace quillomar::commands
