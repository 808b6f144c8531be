// SPDX-License-Identifier: MIT
#include "qt/desktop_proxy.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QNetworkProxy>
#include <QStringList>
#include <QUrl>
#include <cstdlib>

#include "base/proxy_route.h"

namespace quillomar::shell::qt {
namespace {

// The portal answers from the desktop's settings; a PAC script may take a little longer.
constexpr int kLookupTimeoutMs = 500;

}  // namespace

void adopt_desktop_proxy(const std::string& address) {
  if (base::names_a_proxy(base::proxy_variables_from_environment())) return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  QDBusMessage lookup = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
      QStringLiteral("org.freedesktop.portal.ProxyResolver"), QStringLiteral("Lookup"));
  lookup << QString::fromStdString(address);
  QDBusReply<QStringList> reply = bus.call(lookup, QDBus::Block, kLookupTimeoutMs);
  if (!reply.isValid() || reply.value().isEmpty()) return;
  // The first proxy of the answer, as the engine would take it.
  const QUrl proxy(reply.value().first());
  const QString scheme = proxy.scheme();
  if (proxy.host().isEmpty() || scheme == QLatin1String("direct")) return;
  const QByteArray value = reply.value().first().toUtf8();
  if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
    ::setenv("https_proxy", value.constData(), 1);
    // The engine reads the environment only when it does not read the desktop's settings itself
    // (a GNOME session): the application proxy is what it takes then.
    if (scheme == QLatin1String("http")) {
      QNetworkProxy::setApplicationProxy(
          QNetworkProxy(QNetworkProxy::HttpProxy, proxy.host(), static_cast<quint16>(proxy.port(80))));
    }
  } else if (scheme.startsWith(QLatin1String("socks"))) {
    ::setenv("all_proxy", value.constData(), 1);
  }
}

}  // namespace quillomar::shell::qt
