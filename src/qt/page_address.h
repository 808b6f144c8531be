// SPDX-License-Identifier: MIT
#pragma once

#include <QUrl>
#include <string>

namespace quillomar::shell::qt {

// The address of a page as the shell's access rules read it, made from the parts the web view's
// own URL type splits it into: scheme, host (in its ASCII form), port, path, query and fragment,
// without user information. The rules thus see the host the web view sees, whatever the text of
// the address held; an address without a valid host gives an empty text, which no rule allows.
std::string page_address(const QUrl& url);

}  // namespace quillomar::shell::qt
