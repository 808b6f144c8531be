// SPDX-License-Identifier: MIT
#include "qt/assistive_technology.h"

#include <QAccessible>
#include <QByteArray>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

namespace quillomar::shell::qt {
namespace {

const QString kService = QStringLiteral("org.a11y.Bus");
const QString kPath = QStringLiteral("/org/a11y/bus");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kStatus = QStringLiteral("org.a11y.Status");

// The engine's switch for building renderers' accessible trees from their start.
constexpr char kRendererAccessibility[] = "--force-renderer-accessibility";

// Without this variable the engine ignores the application's accessibility state on Linux.
constexpr char kFollowAccessibility[] = "QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY";
constexpr char kEngineFlags[] = "QTWEBENGINE_CHROMIUM_FLAGS";

}  // namespace

bool assistive_technology_on(std::chrono::milliseconds time_limit) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kProperties, QStringLiteral("GetAll"));
  call << kStatus;
  // A session without assistive technology may not run the bus at all: asking must not start it.
  call.setAutoStartService(false);
  const QDBusMessage reply = bus.call(call, QDBus::Block, int(time_limit.count()));
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
  const auto status = qdbus_cast<QVariantMap>(reply.arguments().first());
  return status.value(QStringLiteral("ScreenReaderEnabled")).toBool() ||
         status.value(QStringLiteral("IsEnabled")).toBool();
}

void prepare_engine_accessibility(bool on) {
  if (!qEnvironmentVariableIsSet(kFollowAccessibility)) qputenv(kFollowAccessibility, "1");
  if (!on) return;
  QByteArray flags = qgetenv(kEngineFlags);
  if (!flags.split(' ').contains(kRendererAccessibility)) {
    if (!flags.isEmpty()) flags += ' ';
    qputenv(kEngineFlags, flags + kRendererAccessibility);
  }
}

AssistiveTechnologyWatch::AssistiveTechnologyWatch(bool on, std::chrono::milliseconds time_limit, QObject* parent)
    : QObject(parent), on_(on), time_limit_(time_limit) {
  // The toolkit's bridge may have told the engine "active" only because the accessibility bus
  // runs; the engine learns the status the bus gives instead.
  if (!on_ && QAccessible::isActive()) QAccessible::setActive(false);
  QDBusConnection::sessionBus().connect(kService, kPath, kProperties, QStringLiteral("PropertiesChanged"), this,
                                        SLOT(status_changed(QString, QVariantMap, QStringList)));
}

void AssistiveTechnologyWatch::status_changed(const QString& interface, const QVariantMap&, const QStringList&) {
  if (interface != kStatus) return;
  // The change names one flag; either of the two means on.
  apply(assistive_technology_on(time_limit_));
}

void AssistiveTechnologyWatch::apply(bool on) {
  if (on == on_) return;
  on_ = on;
  QAccessible::setActive(on);
}

}  // namespace quillomar::shell::qt
