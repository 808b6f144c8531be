// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace quillomar::shell::qt {

// When the environment names no proxy, asks the desktop's proxy resolver (the portal's
// org.freedesktop.portal.ProxyResolver, which answers GNOME's settings and others that the web
// engine does not read) which proxy serves address, and puts its answer into this process's
// environment: https_proxy for an http or https proxy, all_proxy for a SOCKS one; an http proxy
// also becomes the application proxy, which the engine takes where it would read the desktop's
// settings itself. The web engine
// and the reachability probe both read it there, so they go the same way. Call before the engine
// starts and before any thread reads the environment; waits at most a short deadline, and does
// nothing without a session bus, a portal, or with a direct answer.
void adopt_desktop_proxy(const std::string& address);

}  // namespace quillomar::shell::qt
