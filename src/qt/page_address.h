// SPDX-License-Identifier: MIT
#pragma once

#include <QUrl>

#include "config/url.h"

namespace quillomar::shell::qt {

// The address of a page as the shell's rules read it, split by the web view's own URL type:
// scheme, host (in its ASCII form) and port as parts, and as text the address made from those
// parts with path, query and fragment, without user information. The rules thus see the host the
// web view sees, whatever the text of the address held; an address without a valid host gives an
// empty address, which no rule allows.
config::PageAddress page_address(const QUrl& url);

}  // namespace quillomar::shell::qt
