// SPDX-License-Identifier: MIT
#include "shell/window_lifecycle.h"
#include "config/settings.h"
#include "connectivity/page_source.h"
#include "login_agent/launch_at_login.h"
#include "tray/tray.h"

namespace quillomar::tray {

void on_menu_event(const std::shared_ptr<shell::AppHandle>& app, std::string_view id,
                   shell::MenuItem& autostart_item, const connectivity::PageFlags& flags,
                   const connectivity::PageSettings& settings) {
  if (id == "open") {
    if (auto window = app->get_window(config::kMainWindowLabel)) shell::reveal_main_window(*window);
  } else if (id == "autostart") {
    shell::Result<bool> checked = autostart_item.is_checked();
    login_agent::write_launch_at_login(checked ? checked.value() : true);
  } else if (id == "reload_live") {
    connectivity::switch_to_live(app, flags, settings);
  } else if (id == "offline_mode") {
    connectivity::switch_to_offline(app, flags, settings);
  } else if (id == "quit") {
    app->exit(0);
  }
}

shell::Status build_tray(const std::shared_ptr<shell::AppHandle>& app, bool autostart,
                         const connectivity::PageFlags& flags, const connectivity::PageSettings& settings) {
  std::vector<std::shared_ptr<shell::MenuItem>> items;
  std::shared_ptr<shell::MenuItem> autostart_item;
  for (const MenuEntry& entry : kMenuEntries) {
    shell::MenuItemOptions options{std::string(entry.id), std::string(entry.text), entry.kind};
    if (entry.id == "autostart") options.checked = autostart;
    auto item = app->create_menu_item(std::move(options));
    if (!item) return item.error();
    if (entry.id == "autostart") autostart_item = item.value();
    items.push_back(std::move(item.value()));
  }

  auto menu = app->create_menu(std::move(items));
  if (!menu) return menu.error();

  shell::TrayIconOptions options;
  options.icon = app->default_window_icon();
  options.icon_is_template = false;
  options.tooltip = std::string(config::kTrayTooltip);
  options.menu = std::move(menu.value());
  options.menu_on_left_click = true;
  options.on_menu = [autostart_item, flags, settings](const std::shared_ptr<shell::AppHandle>& app,
                                                      const std::string& id) {
    on_menu_event(app, id, *autostart_item, flags, settings);
  };
  options.on_click = on_tray_event;

  auto tray = app->create_tray_icon(std::move(options));
  if (!tray) return tray.error();
  return {};
}

}  // namespace quillomar::tray
