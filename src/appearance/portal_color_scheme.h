// SPDX-License-Identifier: MIT
// The desktop's colour scheme as the settings portal (org.freedesktop.portal.Settings) gives it,
// asked without waiting and followed while the program runs.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "appearance/color_scheme.h"
#include "platform/dbus.h"

namespace quillomar::appearance {

// The portal's well-known name, object and interface, and the setting.
inline constexpr char kPortalName[] = "org.freedesktop.portal.Desktop";
inline constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
inline constexpr char kSettingsInterface[] = "org.freedesktop.portal.Settings";
inline constexpr char kAppearanceNamespace[] = "org.freedesktop.appearance";
inline constexpr char kColorSchemeKey[] = "color-scheme";

// Reads the portal's colour scheme once at its start and then follows its SettingChanged. A portal
// that the bus starts on demand may take seconds: the first read waits for it at most read_limit
// (the bus starts it all the same), and whenever the portal's name gets an owner the setting is read
// again, so an answer that comes late still arrives. No answer, an error or another type counts as
// no preference (light), as scheme_from_portal says.
//
// on_change runs with each scheme that differs from the last one known, beginning with assumed (the
// scheme the program shows until the portal has answered); never from inside the constructor.
// Event-loop thread, as the bus; destroying the object stops everything, and on_change does not run
// afterwards.
class PortalColorScheme {
 public:
  // on_settled runs once, when settled() first turns true (after on_change, if that runs too).
  PortalColorScheme(std::shared_ptr<platform::Bus> bus, std::chrono::milliseconds read_limit, ColorScheme assumed,
                    std::function<void(ColorScheme)> on_change, std::function<void()> on_settled = {});

  ColorScheme current() const { return current_; }
  // True once the portal has answered, or once the first read has ended without an answer.
  bool settled() const { return settled_; }

 private:
  void read(bool start_portal);
  void take(std::optional<std::uint32_t> value);
  void settle();

  std::shared_ptr<platform::Bus> bus_;
  std::chrono::milliseconds read_limit_;
  ColorScheme current_;
  bool settled_ = false;
  std::function<void(ColorScheme)> on_change_;
  std::function<void()> on_settled_;
  platform::Pending reading_;
  platform::Subscription changes_;
  platform::NameWatch portal_;
};

// The portal's value of org.freedesktop.appearance color-scheme in a Read reply or a
// SettingChanged argument: a uint32 in as many variants as the portal's version wraps it in.
std::optional<std::uint32_t> portal_value(const platform::Value& value);

}  // namespace quillomar::appearance
