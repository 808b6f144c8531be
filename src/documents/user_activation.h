// SPDX-License-Identifier: MIT
// What a document may do for the user, decided from its view's record: the clipboard and saving a
// download without a question. Pages other than the platform's, and documents the user has not
// just pressed in, are held back.
#pragma once

#include "documents/document_record.h"

namespace quillomar::documents {

// The state of the window holding the view, as the desktop answers it at the moment of the
// request.
struct WindowState {
  bool visible = false;
  bool focused = false;
};

// Whether the view's document may read or write the system clipboard now: a platform document in
// a visible, focused window, within kPressLifetime of a press of the user in that document. The
// press is not used up: a copy button clicked again copies again.
bool may_use_clipboard(const DocumentRecord& record, WindowState window, Time now);

enum class DownloadStart {
  kSave,  // save at once
  kAsk,   // ask the user first
};

// A download of the view's page is saved without a question only right after a press of the user
// in a platform document, one download per press; every other one is asked about.
DownloadStart decide_download(DocumentRecord& record, Time now);

}  // namespace quillomar::documents
