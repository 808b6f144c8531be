// SPDX-License-Identifier: MIT
#include "config/command_families.h"

#include <array>

namespace quillomar::config {
namespace {

// Reads of the application's identity, and listeners for application-level notifications.
constexpr std::array<std::string_view, 8> kApp = {
    "name",          "version",      "identifier",      "packaging_kind",
    "shell_version", "add_listener", "remove_listener", "remove_all_listeners",
};

// Events to the application and to windows, and listening for them.
constexpr std::array<std::string_view, 4> kEvent = {"listen", "unlisten", "emit", "emit_to"};

// Creating and reading images.
constexpr std::array<std::string_view, 5> kImage = {"create", "from_bytes", "from_path", "rgba", "size"};

// Building, changing and popping up menus; installing a menu for the application or a window.
constexpr std::array<std::string_view, 22> kMenu = {
    "create",          "create_default",    "append_items",          "prepend_items",
    "insert_items",    "remove_item",       "remove_item_at",        "list_items",
    "find_item",       "pop_up",            "install_for_app",       "install_for_window",
    "install_as_window_list", "install_as_help", "item_text",        "set_item_text",
    "item_enabled",    "set_item_enabled",  "item_checked",          "set_item_checked",
    "set_item_accelerator", "set_item_icon",
};

// Resolving and taking apart paths.
constexpr std::array<std::string_view, 8> kPath = {
    "resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename", "is_absolute",
};

// Closing resources that the page owns in the shell.
constexpr std::array<std::string_view, 1> kResources = {"close"};

// Creating, changing and removing tray icons.
constexpr std::array<std::string_view, 12> kTray = {
    "create",      "find",        "remove",       "set_icon",
    "set_menu",    "set_tooltip", "set_title",    "set_visible",
    "set_icon_as_template", "set_menu_on_left_click", "set_icon_directory", "rect",
};

// Listing the web views, their place and size, and the developer tools.
constexpr std::array<std::string_view, 4> kWebview = {"list", "position", "size", "toggle_devtools"};

// Reads of the window's state and geometry, and toggling its maximized state. Nothing that
// moves, resizes, shows, hides, closes or focuses it, or sets its title.
constexpr std::array<std::string_view, 28> kWindow = {
    "list",              "title",              "scale_factor",     "inner_position",
    "outer_position",    "inner_size",         "outer_size",       "is_fullscreen",
    "is_minimized",      "is_maximized",       "is_focused",       "is_decorated",
    "is_resizable",      "is_maximizable",     "is_minimizable",   "is_closable",
    "is_visible",        "is_enabled",         "is_always_on_top", "is_on_all_workspaces",
    "is_content_protected", "current_monitor", "primary_monitor",  "monitor_from_point",
    "available_monitors", "cursor_position",   "theme",            "toggle_maximize",
};

constexpr std::array<CommandFamily, 9> kFamilies = {{
    {"app", "core:app:default", kApp},
    {"event", "core:event:default", kEvent},
    {"image", "core:image:default", kImage},
    {"menu", "core:menu:default", kMenu},
    {"path", "core:path:default", kPath},
    {"resources", "core:resources:default", kResources},
    {"tray", "core:tray:default", kTray},
    {"webview", "core:webview:default", kWebview},
    {"window", "core:window:default", kWindow},
}};

}  // namespace

std::span<const CommandFamily> core_command_families() { return kFamilies; }

}  // namespace quillomar::config
