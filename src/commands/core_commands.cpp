// SPDX-License-Identifier: MIT
#include "commands/core_commands.h"

#include <algorithm>
#include <cmath>

#include "config/settings.h"
#include "commands/page_families.h"
#include "commands/page_limits.h"

namespace quillomar::shell {
namespace {

using json::Array;
using json::Object;
using json::Value;

Value position(Position p) { return Object{{"x", p.x}, {"y", p.y}}; }
Value size(Size s) { return Object{{"width", s.width}, {"height", s.height}}; }

Value monitor(const MonitorFacts& m) {
  return Object{{"name", m.name}, {"position", position(m.position)}, {"size", size(m.size)},
                {"scale_factor", m.scale_factor}};
}

bool contains(const MonitorFacts& m, double x, double y) {
  return x >= m.position.x && x < m.position.x + m.size.width && y >= m.position.y &&
         y < m.position.y + m.size.height;
}

Value monitor_at(const std::vector<MonitorFacts>& monitors, double x, double y) {
  auto found = std::find_if(monitors.begin(), monitors.end(),
                            [&](const MonitorFacts& m) { return contains(m, x, y); });
  return found == monitors.end() ? Value() : monitor(*found);
}

std::optional<double> number_member(const Value& args, std::string_view key) {
  const Value* member = args.find(key);
  const double* n = member ? member->as_number() : nullptr;
  return n ? std::optional<double>(*n) : std::nullopt;
}

const std::string* string_member(const Value& args, std::string_view key) {
  const Value* member = args.find(key);
  return member ? member->as_string() : nullptr;
}

}  // namespace

void CoreCommands::serve(std::string_view command, const CallSource& source, std::string_view arguments_json,
                         Resolver& resolver) {
  auto dot = command.find('.');
  std::string_view family = command.substr(0, dot);
  std::string_view name = command.substr(dot + 1);
  auto parsed = json::parse(arguments_json.empty() ? "{}" : arguments_json);
  if (!parsed) {
    resolver.reject("invalid arguments for command " + std::string(command));
    return;
  }

  std::string error;
  std::optional<Value> answer;
  if (family == "app") {
    answer = serve_app(name, *parsed, error);
  } else if (family == "window") {
    answer = serve_window(name, source, *parsed, error);
  } else if (family == "webview") {
    answer = serve_webview(name, source, error);
  }
  if (answer) {
    resolver.resolve(answer->dump());
  } else {
    // Every command of the table is served above; other names do not get this far through the
    // bridge, which refuses them first.
    resolver.reject(error.empty() ? "Command " + std::string(command) + " not found" : error);
  }
}

std::optional<Value> CoreCommands::serve_app(std::string_view name, const Value& args, std::string& error) {
  if (name == "name") return Value(context_.package.name);
  if (name == "version") {
    const auto& v = context_.package.version;
    return Value(std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch));
  }
  if (name == "identifier") return Value(context_.identifier);
  // The application runs unpackaged, in the shell's development mode.
  if (name == "packaging_kind") return Value();
  if (name == "shell_version") return Value(config::kShellVersion);

  // Listeners for application-level notifications. This desktop sends none, so a listener would
  // never be called: the shell hands out ids and keeps nothing, and removing is always done.
  if (name != "add_listener" && name != "remove_listener" && name != "remove_all_listeners") return std::nullopt;
  const std::string* event = string_member(args, "event");
  if (!event) {
    error = "app." + std::string(name) + " needs the name of a notification in \"event\"";
    return std::nullopt;
  }
  if (!is_valid_event_name(*event)) {
    error = "app." + std::string(name) + ": \"event\" must be a name of 1 to " +
            std::to_string(limits::kEventNameBytes) + " letters, digits, \"-\", \"/\", \":\" and \"_\"";
    return std::nullopt;
  }
  if (name == "add_listener") return Value(next_listener_id_++);
  if (name == "remove_listener") {
    auto id = number_member(args, "id");
    if (!id) {
      error = "app.remove_listener needs the listener's \"id\"";
      return std::nullopt;
    }
  }
  return Value();
}

std::optional<Value> CoreCommands::serve_window(std::string_view name, const CallSource& source,
                                                const Value& args, std::string& error) {
  if (name == "list") {
    Array labels;
    for (auto& label : desktop_.window_labels()) labels.emplace_back(std::move(label));
    return Value(std::move(labels));
  }
  if (name == "available_monitors") {
    Array all;
    for (const auto& m : desktop_.monitors()) all.push_back(monitor(m));
    return Value(std::move(all));
  }
  if (name == "primary_monitor") {
    auto monitors = desktop_.monitors();
    return monitors.empty() ? Value() : monitor(monitors.front());
  }
  if (name == "monitor_from_point") {
    auto x = number_member(args, "x");
    auto y = number_member(args, "y");
    if (!x || !y) {
      error = "window.monitor_from_point needs the numbers \"x\" and \"y\"";
      return std::nullopt;
    }
    return monitor_at(desktop_.monitors(), *x, *y);
  }
  if (name == "cursor_position") return position(desktop_.cursor_position());
  if (name == "toggle_maximize") {
    if (desktop_.toggle_maximized(source.window_label)) return Value();
    error = "window " + source.window_label + " not found";
    return std::nullopt;
  }

  auto facts = desktop_.window(source.window_label);
  if (!facts) {
    error = "window " + source.window_label + " not found";
    return std::nullopt;
  }
  const WindowFacts& w = *facts;
  if (name == "title") return Value(w.title);
  if (name == "scale_factor") return Value(w.scale_factor);
  if (name == "inner_position") return position(w.inner_position);
  if (name == "outer_position") return position(w.outer_position);
  if (name == "inner_size") return size(w.inner_size);
  if (name == "outer_size") return size(w.outer_size);
  if (name == "is_fullscreen") return Value(w.fullscreen);
  if (name == "is_minimized") return Value(w.minimized);
  if (name == "is_maximized") return Value(w.maximized);
  if (name == "is_focused") return Value(w.focused);
  if (name == "is_decorated") return Value(w.decorated);
  if (name == "is_resizable") return Value(w.resizable);
  if (name == "is_maximizable") return Value(w.maximizable);
  if (name == "is_minimizable") return Value(w.minimizable);
  if (name == "is_closable") return Value(w.closable);
  if (name == "is_visible") return Value(w.visible);
  if (name == "is_enabled") return Value(w.enabled);
  if (name == "is_always_on_top") return Value(w.always_on_top);
  if (name == "is_on_all_workspaces") return Value(w.on_all_workspaces);
  if (name == "is_content_protected") return Value(w.content_protected);
  if (name == "theme") return w.theme ? Value(*w.theme) : Value();
  if (name == "current_monitor") {
    return monitor_at(desktop_.monitors(), w.outer_position.x + w.outer_size.width / 2.0,
                      w.outer_position.y + w.outer_size.height / 2.0);
  }
  return std::nullopt;
}

std::optional<Value> CoreCommands::serve_webview(std::string_view name, const CallSource& source,
                                                 std::string& error) {
  auto webviews = desktop_.webviews();
  if (name == "list") {
    Array all;
    for (const auto& v : webviews) {
      Object entry;
      entry.emplace("label", v.label);
      entry.emplace("window_label", v.window_label);
      all.emplace_back(std::move(entry));
    }
    return Value(std::move(all));
  }
  if (name == "toggle_devtools") {
    if (desktop_.toggle_devtools(source.webview_label)) return Value();
    error = "web view " + source.webview_label + " not found";
    return std::nullopt;
  }
  auto own = std::find_if(webviews.begin(), webviews.end(),
                          [&](const WebviewFacts& v) { return v.label == source.webview_label; });
  if (own == webviews.end()) {
    error = "web view " + source.webview_label + " not found";
    return std::nullopt;
  }
  if (name == "position") return position(own->position);
  if (name == "size") return size(own->size);
  return std::nullopt;
}

}  // namespace quillomar::shell
