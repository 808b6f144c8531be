// SPDX-License-Identifier: MIT
#include "documents/user_activation.h"

namespace quillomar::documents {

// Both answers rest on the record's recent press: the clipboard check only reads it, the download
// decision uses it up.
bool may_use_clipboard(const DocumentRecord& record, WindowState window, Time now) {
  return window.visible && window.focused && record.pressed_within(now);
}

DownloadStart decide_download(DocumentRecord& record, Time now) {
  return record.take_press(now) ? DownloadStart::kSave : DownloadStart::kAsk;
}

}  // namespace quillomar::documents
