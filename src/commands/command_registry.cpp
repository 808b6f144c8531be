// SPDX-License-Identifier: MIT
#include "commands/command_registry.h"

#include <map>
#include <string>
#include <vector>

#include "commands/core_commands.h"
#include "commands/page_families.h"

namespace quillomar::commands {

// Holds the table of commands and derives two lookups from it: an index by full name, which
// dispatch uses to reach a handler, and a list of family and name pairs for the application
// context. Both are built from the table on first use and kept for the rest of the run, so a new
// row reaches dispatch and context alike without a second edit. The index stores pointers to the
// table's rows, which works because the table has static storage and is const.
std::span<const RegisteredCommand> command_registry() {
  using C = CoreCommands;
  using F = PageFamilies;
  using W = WindowFacts;
  // The type of the member pointer selects the variant's alternative: C rows become a CoreHandler,
  // F rows a FamilyHandler, and dispatch later asks for the alternative it can call. A row under
  // the wrong class would therefore still be found by name but not be run. Rows for plain window
  // reads pass a member of WindowFacts as a template argument, so another read of that kind needs
  // a row and no handler of its own.
  static const RegisteredCommand kCommands[] = {
      // Reads of the application's identity, and listeners for application-level notifications.
      {"app", "name", &C::app_name},
      {"app", "version", &C::app_version},
      {"app", "identifier", &C::app_identifier},
      {"app", "packaging_kind", &C::app_packaging_kind},
      {"app", "shell_version", &C::app_shell_version},
      {"app", "add_listener", &C::app_add_listener},
      {"app", "remove_listener", &C::app_remove_listener},
      {"app", "remove_all_listeners", &C::app_remove_all_listeners},

      // Events to the application and to windows, and listening for them.
      {"event", "listen", &F::event_listen},
      {"event", "unlisten", &F::event_unlisten},
      {"event", "emit", &F::event_emit},
      {"event", "emit_to", &F::event_emit_to},

      // Creating and reading images.
      {"image", "create", &F::image_create},
      {"image", "from_bytes", &F::image_from_bytes},
      {"image", "from_path", &F::image_from_path},
      {"image", "rgba", &F::image_rgba},
      {"image", "size", &F::image_size},

      // Building, changing and popping up menus; installing a menu for the application or a window.
      {"menu", "create", &F::menu_create},
      {"menu", "create_default", &F::menu_create_default},
      {"menu", "append_items", &F::menu_append_items},
      {"menu", "prepend_items", &F::menu_prepend_items},
      {"menu", "insert_items", &F::menu_insert_items},
      {"menu", "remove_item", &F::menu_remove_item},
      {"menu", "remove_item_at", &F::menu_remove_item_at},
      {"menu", "list_items", &F::menu_list_items},
      {"menu", "find_item", &F::menu_find_item},
      {"menu", "pop_up", &F::menu_pop_up},
      {"menu", "install_for_app", &F::menu_install_for_app},
      {"menu", "install_for_window", &F::menu_install_for_window},
      {"menu", "install_as_window_list", &F::menu_install_as_window_list},
      {"menu", "install_as_help", &F::menu_install_as_help},
      {"menu", "item_text", &F::menu_item_text},
      {"menu", "set_item_text", &F::menu_set_item_text},
      {"menu", "item_enabled", &F::menu_item_enabled},
      {"menu", "set_item_enabled", &F::menu_set_item_enabled},
      {"menu", "item_checked", &F::menu_item_checked},
      {"menu", "set_item_checked", &F::menu_set_item_checked},
      {"menu", "set_item_accelerator", &F::menu_set_item_accelerator},
      {"menu", "set_item_icon", &F::menu_set_item_icon},

      // Resolving and taking apart paths.
      {"path", "resolve_directory", &F::path_resolve_directory},
      {"path", "resolve", &F::path_resolve},
      {"path", "normalize", &F::path_normalize},
      {"path", "join", &F::path_join},
      {"path", "dirname", &F::path_dirname},
      {"path", "extname", &F::path_extname},
      {"path", "basename", &F::path_basename},
      {"path", "is_absolute", &F::path_is_absolute},

      // Closing resources that the page owns in the shell.
      {"resources", "close", &F::resources_close},

      // Creating, changing and removing tray icons.
      {"tray", "create", &F::tray_create},
      {"tray", "find", &F::tray_find},
      {"tray", "remove", &F::tray_remove},
      {"tray", "set_icon", &F::tray_set_icon},
      {"tray", "set_menu", &F::tray_set_menu},
      {"tray", "set_tooltip", &F::tray_set_tooltip},
      {"tray", "set_title", &F::tray_set_title},
      {"tray", "set_visible", &F::tray_set_visible},
      {"tray", "set_icon_as_template", &F::tray_set_icon_as_template},
      {"tray", "set_menu_on_left_click", &F::tray_set_menu_on_left_click},
      {"tray", "set_icon_directory", &F::tray_set_icon_directory},
      {"tray", "rect", &F::tray_rect},

      // Listing the web views, their place and size, and the developer tools.
      {"webview", "list", &C::webview_list},
      {"webview", "position", &C::webview_position},
      {"webview", "size", &C::webview_size},
      {"webview", "toggle_devtools", &C::webview_toggle_devtools},

      // Reads of the window's state and geometry, and toggling its maximized state. Nothing that
      // moves, resizes, shows, hides, closes or focuses it, or sets its title.
      {"window", "list", &C::window_list},
      {"window", "title", &C::window_fact<&W::title>},
      {"window", "scale_factor", &C::window_fact<&W::scale_factor>},
      {"window", "inner_position", &C::window_fact<&W::inner_position>},
      {"window", "outer_position", &C::window_fact<&W::outer_position>},
      {"window", "inner_size", &C::window_fact<&W::inner_size>},
      {"window", "outer_size", &C::window_fact<&W::outer_size>},
      {"window", "is_fullscreen", &C::window_fact<&W::fullscreen>},
      {"window", "is_minimized", &C::window_fact<&W::minimized>},
      {"window", "is_maximized", &C::window_fact<&W::maximized>},
      {"window", "is_focused", &C::window_fact<&W::focused>},
      {"window", "is_decorated", &C::window_fact<&W::decorated>},
      {"window", "is_resizable", &C::window_fact<&W::resizable>},
      {"window", "is_maximizable", &C::window_fact<&W::maximizable>},
      {"window", "is_minimizable", &C::window_fact<&W::minimizable>},
      {"window", "is_closable", &C::window_fact<&W::closable>},
      {"window", "is_visible", &C::window_fact<&W::visible>},
      {"window", "is_enabled", &C::window_fact<&W::enabled>},
      {"window", "is_always_on_top", &C::window_fact<&W::always_on_top>},
      {"window", "is_on_all_workspaces", &C::window_fact<&W::on_all_workspaces>},
      {"window", "is_content_protected", &C::window_fact<&W::content_protected>},
      {"window", "current_monitor", &C::window_current_monitor},
      {"window", "primary_monitor", &C::window_primary_monitor},
      {"window", "monitor_from_point", &C::window_monitor_from_point},
      {"window", "available_monitors", &C::window_available_monitors},
      {"window", "cursor_position", &C::window_cursor_position},
      {"window", "theme", &C::window_fact<&W::theme>},
      {"window", "toggle_maximize", &C::window_toggle_maximize},
  };
  // The span takes its length from the array, so no count has to be kept in step with the rows. It
  // owns nothing and stays valid because the array is static.
  return kCommands;
}

const RegisteredCommand* find_command(std::string_view command) {
  // The lambda runs once, on the first lookup; the language guarantees that concurrent first calls
  // wait for it to finish. Later calls only read the finished map.
  static const auto kByName = [] {
    // The transparent comparison std::less<> lets find() take a string_view directly; with the
    // default comparison each lookup would have to build a std::string first.
    std::map<std::string, const RegisteredCommand*, std::less<>> by_name;
    // Iterating by reference matters: the map keeps the address of each row, and a copy made by
    // the loop would be gone after its iteration.
    for (const RegisteredCommand& registered : command_registry()) {
      // Family "window" and name "title" become the key "window.title". emplace() keeps the first
      // of two equal keys, so a duplicate row would never be reached by lookup although
      // command_list() would still name it twice.
      by_name.emplace(std::string(registered.family) + "." + std::string(registered.name), &registered);
    }
    return by_name;
  }();
  auto found = kByName.find(command);
  // Matching is exact, including letter case, and a family without a name finds nothing. Callers
  // must test for nullptr before they read the handler; CoreCommands::serve does so and turns it
  // into a "not found" text.
  return found == kByName.end() ? nullptr : found->second;
}

config::CommandList command_list() {
  // Also built only once, in the order of the table, so the names of one family stay next to each
  // other.
  static const auto kNames = [] {
    std::vector<config::CommandName> names;
    // Only the names are passed on, not the handlers, so the configuration side needs to know
    // nothing of the classes that serve the commands.
    for (const RegisteredCommand& registered : command_registry()) names.push_back({registered.family, registered.name});
    return names;
  }();
  // The vector is static and thus outlives the call, whether the returned list copies the names or
  // merely refers to them.
  return kNames;
}

}  // namespace quillomar::commands
