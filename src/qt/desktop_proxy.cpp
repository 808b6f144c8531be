// SPDX-License-Identifier: MIT
#include "qt/desktop_proxy.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QTimer>
#include <cstdlib>

#include "base/proxy_route.h"
#include "base/proxy_script.h"

namespace quillomar::shell::qt {
// Asks the desktop portal for a proxy once, at construction, and holds back one callback until
// that question is closed. A reply goes through answered(), which may set auto_proxy, and then to
// settle(); the timer goes to settle() directly. settled_ joins these paths: whichever comes first
// wins, and the other finds it set and does nothing. It is also set here at once when there is
// nothing to ask.
DesktopProxyLookup::DesktopProxyLookup(const std::string& address, std::string domain,
                                       std::chrono::milliseconds limit, QObject* parent)
    : QObject(parent), domain_(std::move(domain)), limit_(limit) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (base::names_a_proxy(base::proxy_variables_from_environment()) || !bus.isConnected()) {
    settled_ = true;
    return;
  }
  QDBusMessage lookup = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
      QStringLiteral("org.freedesktop.portal.ProxyResolver"), QStringLiteral("Lookup"));
  lookup << QString::fromStdString(address);
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(lookup, int(limit.count())), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
    call->deleteLater();
    QDBusPendingReply<QStringList> reply = *call;
    std::vector<std::string> proxies;
    if (!reply.isError()) {
      for (const QString& proxy : reply.value()) proxies.push_back(proxy.toStdString());
    }
    // An error reply arrives here as an empty list, so a failed call settles without waiting for
    // the timer.
    answered(proxies);
  });
  QTimer::singleShot(limit, this, [this] { settle(); });
}

void DesktopProxyLookup::answered(const std::vector<std::string>& proxies) {
  if (settled_) return;  // too late: the engine has its settings
  const std::optional<std::string> script =
      base::desktop_proxy_script(proxies, domain_, base::proxy_variables_from_environment().no_proxy);
  if (script) {
    const std::string address =
        "data:application/x-ns-proxy-autoconfig;base64," + QByteArray::fromStdString(*script).toBase64().toStdString();
    // The engine reads a script's address from auto_proxy (a data: address: it fetches no file
    // one), and the probe then asks the engine.
    ::setenv("auto_proxy", address.c_str(), 1);
  }
  // Only after setenv: settle() may run the callback that starts the engine, which reads the
  // variable then.
  settle();
}

void DesktopProxyLookup::settle() {
  if (settled_) return;
  settled_ = true;
  // Emptied before the call, so the callback runs once and may itself touch then_.
  if (then_) std::exchange(then_, nullptr)();
}

void DesktopProxyLookup::when_settled(std::function<void()> then) {
  // Runs inside this call, before it returns to the caller.
  if (settled_) return then();
  then_ = std::move(then);
}

}  // namespace quillomar::shell::qt
