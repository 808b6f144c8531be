// SPDX-License-Identifier: MIT
#pragma once

#include <QUrl>
#include <vector>

#include "config/url.h"

class QWebEnginePage;

namespace quillomar::shell::qt {

// The address of a page as the shell's rules read it, split by the web view's own URL type:
// scheme, host (in its ASCII form) and port as parts, and as text the address made from those
// parts with path, query and fragment, without user information. The rules thus see the host the
// web view sees, whatever the text of the address held; an address without a valid host gives an
// empty address, which no rule allows.
config::PageAddress page_address(const QUrl& url);

// The addresses the web engine gives for the document page shows. The page's url() moves ahead to
// the address of a new navigation as soon as it starts, and its history's current item moves to
// the target of a back or forward navigation before that commits; when the two differ a
// navigation is under way and the document is held to both.
std::vector<config::PageAddress> page_addresses(const QWebEnginePage& page);

}  // namespace quillomar::shell::qt
