// SPDX-License-Identifier: MIT
#include "qt/assistive_technology.h"

#include <QByteArray>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <utility>

namespace quillomar::shell::qt {
namespace {

const QString kService = QStringLiteral("org.a11y.Bus");
const QString kPath = QStringLiteral("/org/a11y/bus");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kStatus = QStringLiteral("org.a11y.Status");

// The engine's switch for building renderers' accessible trees from their start.
constexpr char kRendererAccessibility[] = "--force-renderer-accessibility";
constexpr char kEngineFlags[] = "QTWEBENGINE_CHROMIUM_FLAGS";
// Without this variable the engine on Linux hands no page to the toolkit's accessibility bridge.
constexpr char kEngineAccessibility[] = "QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY";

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
  if (!on) return;
  qputenv(kEngineAccessibility, "1");
  QByteArray flags = qgetenv(kEngineFlags);
  if (!flags.split(' ').contains(kRendererAccessibility)) {
    if (!flags.isEmpty()) flags += ' ';
    qputenv(kEngineFlags, flags + kRendererAccessibility);
  }
}

AssistiveTechnologyWatch::AssistiveTechnologyWatch(bool on_at_start, std::chrono::milliseconds time_limit,
                                                   std::function<void()> turned_on, QObject* parent)
    : QObject(parent), told_(on_at_start), time_limit_(time_limit), turned_on_(std::move(turned_on)) {
  if (told_) return;
  QDBusConnection::sessionBus().connect(kService, kPath, kProperties, QStringLiteral("PropertiesChanged"), this,
                                        SLOT(status_changed(QString, QVariantMap, QStringList)));
}

void AssistiveTechnologyWatch::status_changed(const QString& interface, const QVariantMap&, const QStringList&) {
  // The change names one flag; either of the two means on.
  if (told_ || interface != kStatus || !assistive_technology_on(time_limit_)) return;
  told_ = true;
  QDBusConnection::sessionBus().disconnect(kService, kPath, kProperties, QStringLiteral("PropertiesChanged"), this,
                                           SLOT(status_changed(QString, QVariantMap, QStringList)));
  turned_on_();
}

}  // namespace quillomar::shell::qt
