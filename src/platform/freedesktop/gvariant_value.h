// SPDX-License-Identifier: MIT
// Between the program's D-Bus values and GLib's GVariant. Inside the freedesktop implementation
// only; any thread.
#pragma once

#include <glib.h>

#include "platform/dbus_value.h"

namespace quillomar::platform::freedesktop {

// A new GVariant (a full reference, not floating) for value; nullptr when the value cannot be sent
// as it is: an array item of another type than its signature, an invalid signature or object path.
GVariant* to_gvariant(const Value& value);

// The Value of variant (which the caller keeps).
Value from_gvariant(GVariant* variant);

}  // namespace quillomar::platform::freedesktop
