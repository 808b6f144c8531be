// SPDX-License-Identifier: MIT
#include "config/settings.h"
#include "connectivity/page_source.h"
#include "login_agent/launch_at_login.h"
#include "shell/window_lifecycle.h"
#include "tray/tray.h"

namespace quillomar::tray {
namespace {

// The files are synced to disk, which takes tens of milliseconds on a busy disk: on the worker.
void write_autostart_choice(const std::shared_ptr<shell::AppHandle>& app, const std::shared_ptr<shell::MenuItem>& item,
                            bool enabled, base::SerialWorker& login_files) {
  login_files.run([app, item, enabled, files = login_agent::LoginFiles::of_process()] {
    if (login_agent::write_launch_at_login(files, enabled)) return;
    // The item shows what the files say, as the next start will read them. A file that failed
    // while the one that speaks for the choice took it (the autostart entry on Linux) changes
    // nothing the user sees.
    const bool kept = login_agent::read_launch_at_login(files);
    if (kept == enabled) return;
    app->post([app, item, kept] {
      (void)item->set_checked(kept);
      (void)app->show_notice({std::string(kept ? kAutostartStillOnTitle : kAutostartStillOffTitle),
                              std::string(kAutostartNotWrittenBody), true});
    });
  });
}

}  // namespace

void on_menu_event(const std::shared_ptr<shell::AppHandle>& app, std::string_view id,
                   const std::shared_ptr<shell::MenuItem>& autostart_item, const connectivity::PageFlags& flags,
                   const connectivity::PageSettings& settings, base::SerialWorker& login_files) {
  if (id == "open") {
    if (auto window = app->get_window(config::kMainWindowLabel)) shell::reveal_main_window(*window);
  } else if (id == "autostart") {
    shell::Result<bool> checked = autostart_item->is_checked();
    write_autostart_choice(app, autostart_item, checked ? checked.value() : true, login_files);
  } else if (id == "reload_live") {
    connectivity::switch_to_live(app, flags, settings);
  } else if (id == "offline_mode") {
    connectivity::switch_to_offline(app, flags, settings);
  } else if (id == "quit") {
    // A choice picked just before stays: the shell ends the process without waiting for anyone.
    login_files.wait_idle();
    app->exit(0);
  }
}

shell::Status build_tray(const std::shared_ptr<shell::AppHandle>& app, bool autostart,
                         const connectivity::PageFlags& flags, const connectivity::PageSettings& settings,
                         std::shared_ptr<base::SerialWorker> login_files) {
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
  options.on_menu = [autostart_item, flags, settings, login_files](const std::shared_ptr<shell::AppHandle>& app,
                                                                   const std::string& id) {
    on_menu_event(app, id, autostart_item, flags, settings, *login_files);
  };
  options.on_click = on_tray_event;

  auto tray = app->create_tray_icon(std::move(options));
  if (!tray) return tray.error();
  return {};
}

}  // namespace quillomar::tray
