// SPDX-License-Identifier: MIT
// Tells when the desktop woke from sleep or its network came back: logind's PrepareForSleep(false)
// on the system bus, the portal's NetworkMonitor "changed" on the session bus, and
// NetworkManager's state reaching a connection on the system bus. A bus that is missing is
// simply not heard.
#pragma once

#include <QObject>
#include <functional>

namespace quillomar::shell::qt {

class NetworkReturnWatch : public QObject {
  Q_OBJECT

 public:
  NetworkReturnWatch(std::function<void()> on_return, QObject* parent);

 private slots:
  void prepare_for_sleep(bool starting);
  void network_changed();
  void network_manager_state(uint state);

 private:
  std::function<void()> on_return_;
};

}  // namespace quillomar::shell::qt
