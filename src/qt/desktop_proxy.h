// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillomar::shell::qt {

// Asks the desktop's proxy resolver (the portal's org.freedesktop.portal.ProxyResolver, which
// answers from GNOME's settings and others that the web engine does not read) which proxy serves
// address, without waiting for the answer: made at start, long before the engine, so the answer is
// usually in when the engine starts. Not asked when the environment names a proxy, or without a
// session bus. An answer with a proxy is applied only to the platform's hosts (domain and the
// names under it; base::desktop_proxy_script, which keeps no_proxy's names direct), as a proxy
// auto-configuration in this process's auto_proxy, where the engine reads it as it starts and the
// reachability probe sees it (and then asks the engine). Every other host goes direct, as it did
// without the desktop's answer. Call before any other thread reads the environment. Event-loop
// thread only.
class DesktopProxyLookup : public QObject {
  Q_OBJECT
 public:
  DesktopProxyLookup(const std::string& address, std::string domain, std::chrono::milliseconds limit,
                     QObject* parent);

  // Runs then once, on the event-loop thread, when the answer has been applied, or limit after
  // the lookup began without one (a late answer is then dropped: the engine has started), or at
  // once when either has happened already. The event loop keeps running meanwhile. Call before
  // the engine starts, at most once.
  void when_settled(std::function<void()> then);

 private:
  void answered(const std::vector<std::string>& proxies);
  void settle();

  std::string domain_;
  std::chrono::milliseconds limit_;
  bool settled_ = false;
  std::function<void()> then_;
};

}  // namespace quillomar::shell::qt
