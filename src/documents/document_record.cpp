// SPDX-License-Identifier: MIT
#include "documents/document_record.h"

#include <algorithm>

#include "permissions/permission_policy.h"

namespace quillomar::documents {

// Keeps one view's current document and the last press made in it. Each change of document goes
// through replace, which swaps the document, drops both press times and only then calls the
// listener. A press takes two steps: input_delivered stores its time, then pressed_in_document
// moves that time to pressed_, which pressed_within reads and take_press clears.
void DocumentRecord::committed(const std::vector<config::PageAddress>& addresses) {
  Document document;
  document.serial = next_serial_++;
  if (!addresses.empty()) document.address = addresses.front();
  // all_of is true for an empty list, so the emptiness test keeps a commit without addresses from
  // counting as a platform page.
  document.platform = !addresses.empty() && std::all_of(addresses.begin(), addresses.end(), [this](const auto& a) {
    return permissions::is_application_or_platform_page(a, context_);
  });
  replace(std::move(document));
}

void DocumentRecord::address_changed(const config::PageAddress& address) {
  if (document_.serial != 0 && same_origin(address)) return;
  // A repeated report of the same address while no document is known must not call the listener
  // again.
  if (document_.serial == 0 && !document_.platform && document_.address == address) return;
  Document unknown;
  unknown.address = address;
  replace(std::move(unknown));
}

void DocumentRecord::input_delivered(Time time) { delivered_ = time; }

void DocumentRecord::pressed_in_document(Time time) {
  // A press delivered at 10.0 s and noted at 11.5 s counts; noted at 12.5 s it does not, and
  // delivered_ stays set.
  if (!delivered_ || time < *delivered_ || time - *delivered_ > kPressNoteDelay) return;
  // The press's lifetime runs from the moment the user pressed.
  if (document_.serial != 0) pressed_ = *delivered_;
  delivered_.reset();
}

void DocumentRecord::gone() { replace(Document{}); }

bool DocumentRecord::pressed_within(Time now, std::chrono::milliseconds lifetime) const {
  return document_.platform && pressed_ && now >= *pressed_ && now - *pressed_ <= lifetime;
}

bool DocumentRecord::take_press(Time now, std::chrono::milliseconds lifetime) {
  const bool pressed = pressed_within(now, lifetime);
  if (pressed) pressed_.reset();
  return pressed;
}

void DocumentRecord::replace(Document document) {
  document_ = std::move(document);
  delivered_.reset();
  pressed_.reset();
  if (listener_) listener_(document_);
}

// Scheme, host and port, as a web engine tells origins apart. Addresses without a host (about:blank,
// data:) share no origin with anything, not even with themselves.
bool DocumentRecord::same_origin(const config::PageAddress& address) const {
  const config::PageAddress& known = document_.address;
  return !known.host.empty() && known.scheme == address.scheme && known.host == address.host &&
         known.port == address.port;
}

}  // namespace quillomar::documents
