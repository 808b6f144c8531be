// SPDX-License-Identifier: MIT
#include "qt/network_return.h"

#include <QDBusConnection>

namespace quillomar::shell::qt {
namespace {

// NetworkManager's NM_STATE_CONNECTED_SITE and NM_STATE_CONNECTED_GLOBAL: a network that may lead
// to the platform (directly or through a proxy of the site).
constexpr uint kConnectedSite = 60;

}  // namespace

NetworkReturnWatch::NetworkReturnWatch(std::function<void()> on_return, QObject* parent)
    : QObject(parent), on_return_(std::move(on_return)) {
  // The slots are named by text and matched to the D-Bus arguments at run time, so renaming one or
  // changing its bool or uint parameter still compiles but silences the signal.
  QDBusConnection system = QDBusConnection::systemBus();
  system.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                 QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                 SLOT(prepare_for_sleep(bool)));
  system.connect(QStringLiteral("org.freedesktop.NetworkManager"), QStringLiteral("/org/freedesktop/NetworkManager"),
                 QStringLiteral("org.freedesktop.NetworkManager"), QStringLiteral("StateChanged"), this,
                 SLOT(network_manager_state(uint)));
  QDBusConnection::sessionBus().connect(
      QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
      QStringLiteral("org.freedesktop.portal.NetworkMonitor"), QStringLiteral("changed"), this,
      SLOT(network_changed()));
}

void NetworkReturnWatch::prepare_for_sleep(bool starting) {
  // The signal comes before the sleep with true and after it with false.
  if (!starting) on_return_();
}

// The signal carries no state, so on_return_ may also run when the network went away, and again
// for a return that another source reported.
void NetworkReturnWatch::network_changed() { on_return_(); }

void NetworkReturnWatch::network_manager_state(uint state) {
  // States rise with connectivity: 60 and 70 pass, 50 (local only) does not.
  if (state >= kConnectedSite) on_return_();
}

}  // namespace quillomar::shell::qt
