// SPDX-License-Identifier: MIT
#include "window_key/window_key.h"

#include <cstdlib>

#include "config/settings.h"
#include "shell/window_lifecycle.h"

namespace quillomar::window_key {

namespace {

// Each of the portal's steps; the first may wait for the bus to start the portal.
constexpr std::chrono::seconds kPortalTimeout{10};

// getenv gives null for an unset variable, which a std::string cannot be built from; unset and
// empty read the same here.
std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

KeySettings KeySettings::of_session() {
  // Either sign is enough. DISPLAY is often set under Wayland too, for X11 programs, but a grab
  // there misses keys typed into Wayland windows. Leaving the display empty makes desktop_ways
  // omit the X11 way.
  const bool wayland = !environment("WAYLAND_DISPLAY").empty() || environment("XDG_SESSION_TYPE") == "wayland";
  return {std::string(), std::string(config::kIdentifier), kPortalTimeout, wayland ? "" : environment("DISPLAY")};
}

// The order here is the order of trying: the portal, then X11. Nothing is bound yet; each way runs
// when try_next calls it, so the lambdas hold copies of the settings they need.
std::vector<ShortcutWay> desktop_ways(const KeySettings& settings) {
  std::vector<ShortcutWay> ways;
  if (settings.portal_bus) {
    ways.push_back([settings](platform::ShortcutHandlers handlers) {
      return platform::bind_portal_shortcut(*settings.portal_bus,
                                            {kShortcutId, kShortcutDescription, kPortalTrigger, settings.app_id},
                                            settings.portal_timeout, std::move(handlers));
    });
  }
  if (!settings.x11_display.empty()) {
    ways.push_back([display = settings.x11_display](platform::ShortcutHandlers handlers) {
      return platform::grab_x11_shortcut(display, kX11Chord, std::move(handlers));
    });
  }
  return ways;
}

// The first way already runs inside the constructor. self_ holds this object's address and the
// handlers hold only weak references to it, so a call that arrives after destruction finds nothing
// to lock. The object must therefore stay where it was built, and err must outlive it.
WindowKey::WindowKey(std::shared_ptr<shell::AppHandle> app, std::vector<ShortcutWay> ways, std::ostream& err)
    : app_(std::move(app)), ways_(std::move(ways)), err_(err), self_(std::make_shared<WindowKey*>(this)) {
  try_next();
}

void WindowKey::try_next() {
  // With no way left, or none given, the object stays without a shortcut and presses do nothing.
  if (next_ >= ways_.size()) {
    current_.reset();
    return;
  }
  std::weak_ptr<WindowKey*> self = self_;
  platform::ShortcutHandlers handlers{
      [self](platform::ShortcutState state, const std::string& detail) {
        if (auto key = self.lock()) (*key)->on_state(state, detail);
      },
      [self] {
        if (auto key = self.lock()) (*key)->on_pressed();
      }};
  // The way before goes first: a grab that gave nothing up must not stand beside a new one.
  current_.reset();
  // next_ moves on with each call, so a way is tried once at most. A way may report before it
  // returns, when current_ is not assigned yet; on_state posts its reaction for later.
  current_ = ways_[next_++](std::move(handlers));
}

// Unavailable moves on to the next way, while Refused ends the search: if the portal is
// unavailable X11 is tried, but if it refuses, no X11 grab is made in its place.
void WindowKey::on_state(platform::ShortcutState state, const std::string& detail) {
  switch (state) {
    case platform::ShortcutState::Bound:
      return;
    case platform::ShortcutState::Unavailable:
      // From the event loop, never from inside the way's own handler: it may be destroyed now.
      return app_->post([self = std::weak_ptr<WindowKey*>(self_)] {
        if (auto key = self.lock()) (*key)->try_next();
      });
    case platform::ShortcutState::Refused:
      if (!detail.empty()) err_ << config::kPackageName << ": " << detail << "\n" << std::flush;
      // Posted for the same reason as above: dropping current_ here would destroy the way while
      // its handler is still running. next_ is left alone, so no other way starts.
      app_->post([self = std::weak_ptr<WindowKey*>(self_)] {
        if (auto key = self.lock()) (*key)->current_.reset();
      });
      return;
  }
}

void WindowKey::on_pressed() {
  // Without a main window the press is ignored.
  if (auto window = app_->get_window(config::kMainWindowLabel)) shell::toggle_main_window(*window);
}

}  // namespace quillomar::window_key
