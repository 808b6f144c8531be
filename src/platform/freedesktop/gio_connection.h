// SPDX-License-Identifier: MIT
// The GDBus connection under a Bus of this layer, for the services that put objects of their own
// on the bus. Inside the freedesktop implementation only; event-loop thread.
#pragma once

#include <gio/gio.h>

#include "platform/dbus.h"

namespace quillomar::platform::freedesktop {

// The connection (owned by bus, not referenced for the caller); nullptr for a Bus of another kind.
GDBusConnection* gio_connection(Bus& bus);

}  // namespace quillomar::platform::freedesktop
