// SPDX-License-Identifier: MIT
// The objects pages create, as a desktop backend would show them, kept as plain data a test reads.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "commands/native_objects.h"

namespace quillomar::testing {

class FakePageObjects : public commands::NativeObjects {
 public:
  struct Delivery {
    commands::PageKey page;
    double handler = 0;
    std::string payload;  // empty: the handler was forgotten
  };

  Events* events = nullptr;
  std::map<commands::ResourceId, commands::MenuModel> menus;
  std::map<commands::ResourceId, commands::TrayModel> trays;
  std::map<std::string, std::optional<commands::ResourceId>> menu_bars;
  std::vector<Delivery> deliveries;
  std::vector<std::string> requests;  // "pop_up 3 main 10,20", "edit main copy"
  std::optional<shell::Rect> rect;    // what tray_rect answers for every tray icon

  void set_events(Events* e) override { events = e; }

  // Reads data of the form "image W H" as a W x H image of grey pixels; anything else is no image.
  shell::Result<config::RgbaImage> decode_image(std::span<const std::uint8_t> data, int max_side) override {
    std::string text(data.begin(), data.end());
    int width = 0, height = 0;
    if (std::sscanf(text.c_str(), "image %d %d", &width, &height) != 2 || width < 1 || height < 1) {
      return shell::Error{"the data is not an image in a format this desktop reads"};
    }
    if (width > max_side || height > max_side) return shell::Error{"the image is too large"};
    return config::RgbaImage{width, height, std::vector<std::uint8_t>(std::size_t(width * height * 4), 0x80)};
  }

  void set_menu(commands::ResourceId id, const commands::MenuModel& menu) override { menus[id] = menu; }
  void remove_menu(commands::ResourceId id) override { menus.erase(id); }
  bool pop_up_menu(commands::ResourceId id, std::string_view window, std::optional<shell::Position> at) override {
    std::string entry = "pop_up " + std::to_string(id) + " " + std::string(window);
    if (at) entry += " " + std::to_string(at->x) + "," + std::to_string(at->y);
    requests.push_back(entry);
    return menus.contains(id) && window == "main";
  }
  void set_menu_bar(std::string_view window, std::optional<commands::ResourceId> menu) override {
    menu_bars[std::string(window)] = menu;
  }
  void set_tray(commands::ResourceId id, const commands::TrayModel& tray) override { trays[id] = tray; }
  void remove_tray(commands::ResourceId id) override { trays.erase(id); }
  std::optional<shell::Rect> tray_rect(commands::ResourceId) override { return rect; }
  void deliver(const commands::PageKey& page, double handler, const std::string& payload) override {
    deliveries.push_back({page, handler, payload});
  }
  void forget_handler(const commands::PageKey& page, double handler) override { deliveries.push_back({page, handler, ""}); }
  void trigger_edit_action(std::string_view webview, commands::EditAction action) override {
    requests.push_back("edit " + std::string(webview) + " " + std::string(commands::edit_action_name(action)));
  }
};

}  // namespace quillomar::testing
