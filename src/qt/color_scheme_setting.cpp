// SPDX-License-Identifier: MIT
#include "qt/color_scheme_setting.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariant>

namespace quillomar::shell::qt {
namespace {

constexpr char kFlagsVariable[] = "QTWEBENGINE_CHROMIUM_FLAGS";

// The portal's Read wraps the value in one variant more than its ReadOne does; both are undone.
std::optional<std::uint32_t> unwrap(QVariant value) {
  for (int depth = 0; depth < 3 && value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>();
       ++depth) {
    value = value.value<QDBusVariant>().variant();
  }
  if (value.userType() != QMetaType::UInt) return std::nullopt;
  return value.toUInt();
}

}  // namespace

std::optional<std::uint32_t> read_portal_color_scheme(std::chrono::milliseconds timeout) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return std::nullopt;
  QDBusMessage read = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
      QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
  read << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
  const QDBusMessage reply = bus.call(read, QDBus::Block, int(timeout.count()));
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
  return unwrap(reply.arguments().first());
}

void apply_color_scheme(appearance::ColorScheme scheme) {
  const std::string flags = appearance::chromium_flags_for(qEnvironmentVariable(kFlagsVariable).toStdString(), scheme);
  qputenv(kFlagsVariable, QByteArray::fromStdString(flags));
}

}  // namespace quillomar::shell::qt
