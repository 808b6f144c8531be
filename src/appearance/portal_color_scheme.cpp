// SPDX-License-Identifier: MIT
#include "appearance/portal_color_scheme.h"

#include <utility>

namespace quillomar::appearance {

std::optional<std::uint32_t> portal_value(const platform::Value& value) { return value.unboxed().as_uint32(); }

PortalColorScheme::PortalColorScheme(std::shared_ptr<platform::Bus> bus, std::chrono::milliseconds read_limit,
                                     ColorScheme assumed, std::function<void(ColorScheme)> on_change,
                                     std::function<void()> on_settled)
    : bus_(std::move(bus)),
      read_limit_(read_limit),
      current_(assumed),
      on_change_(std::move(on_change)),
      on_settled_(std::move(on_settled)) {
  changes_ = bus_->subscribe({kPortalName, kPortalPath, kSettingsInterface, "SettingChanged"},
                             [this](const platform::Signal& signal) {
                               const auto* name_space = signal.arguments.item(0);
                               const auto* key = signal.arguments.item(1);
                               const auto* value = signal.arguments.item(2);
                               if (!name_space || !key || !value || name_space->as_string() != kAppearanceNamespace ||
                                   key->as_string() != kColorSchemeKey) {
                                 return;
                               }
                               take(portal_value(*value));
                             });
  read(true);
  // A portal that starts later (on demand, or after a crash) is asked as soon as it runs; the
  // first report, with the name already owned, finds the first read still on its way.
  portal_ = bus_->watch_name(kPortalName, [this](bool owned) {
    if (owned && !reading_.active()) read(false);
  });
}

void PortalColorScheme::read(bool start_portal) {
  platform::MethodCall call{kPortalName, kPortalPath, kSettingsInterface, "Read",
                            platform::Value::tuple({platform::Value::string(kAppearanceNamespace),
                                                    platform::Value::string(kColorSchemeKey)}),
                            start_portal};
  reading_ = bus_->call(call, read_limit_, [this](platform::Reply reply) {
    // The handler's own Pending goes first: a read that ends may be followed by another.
    platform::Pending done = std::move(reading_);
    if (!reply.ok()) {
      // A portal that does not know the setting answers with an error: no preference.
      if (reply.error->name == "org.freedesktop.portal.Error.NotFound") take(std::nullopt);
      settle();
      return;
    }
    const auto* value = reply.arguments.item(0);
    take(value ? portal_value(*value) : std::nullopt);
  });
}

void PortalColorScheme::take(std::optional<std::uint32_t> value) {
  const ColorScheme scheme = scheme_from_portal(value);
  if (scheme != current_) {
    current_ = scheme;
    on_change_(scheme);
  }
  settle();
}

void PortalColorScheme::settle() {
  if (std::exchange(settled_, true)) return;
  if (on_settled_) on_settled_();
}

}  // namespace quillomar::appearance
