// SPDX-License-Identifier: MIT
// Which document a web view shows and whether the user pressed in it: one record per view, which
// every feature that must know "who asks, and did the user act" reads. It is fed by the backend
// from what the web engine itself reports (a navigation's commit, the view's address) and from
// what the desktop delivered (a press); nothing a page says of itself goes into it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "config/context.h"
#include "config/url.h"

namespace quillomar::documents {

using Clock = std::chrono::steady_clock;
using Time = Clock::time_point;

// How long a press lets the document it landed in act for the user, as a web engine's transient
// user activation lasts.
inline constexpr std::chrono::milliseconds kPressLifetime{5000};

// How long after the desktop delivered a press to the view the shown document's own note of that
// press may come (the press goes through the engine's input handling first). A note without such
// a press before it (a script's or a remote debugger's input) is no press.
inline constexpr std::chrono::milliseconds kPressNoteDelay{2000};

// The document a view shows.
struct Document {
  // Grows with every document of the view; 0 before the first commit and while a navigation to
  // another origin is under way.
  std::uint64_t serial = 0;
  // The engine's address of the document when it was committed (the first of them, when the
  // engine gave several).
  config::PageAddress address;
  // Whether the document is one of the platform's or the application's own pages: true only when
  // every address the engine gave at its commit is one.
  bool platform = false;
};

// One web view's record. Event-loop thread only (not synchronised). The times are the caller's,
// so tests pass their own.
class DocumentRecord {
 public:
  // Called with the new document after every change of document (commit, or the start of a
  // navigation to another origin), on the thread that made the change.
  using Listener = std::function<void(const Document&)>;

  // Keeps a reference: context outlives the record.
  explicit DocumentRecord(const config::Context& context) : context_(context) {}

  // A navigation committed a new document, or a document came back from the engine's back-forward
  // cache. addresses: every address the engine gave for the view at that moment (the committed
  // history entry and the shown address, when they differ). An earlier press is forgotten.
  void committed(const std::vector<config::PageAddress>& addresses);

  // The view's address changed. Within the document's origin nothing changes (a fragment, a
  // history entry of the same document); another origin means a navigation is under way or done
  // by a way the record was not told: the view holds no known document and no press until the
  // next commit.
  void address_changed(const config::PageAddress& address);

  // The desktop delivered a real press (mouse button, key, touch) to the view at time. It counts
  // for the document only once the document notes it (pressed_in_document): the view also holds
  // frames of other documents.
  void input_delivered(Time time);

  // The shown document noted a trusted press in itself at time. It counts only after a real
  // press that the desktop delivered at most kPressNoteDelay before, and only once per such press.
  void pressed_in_document(Time time);

  // The view's page is gone (its renderer ended, or the view closed).
  void gone();

  const Document& document() const { return document_; }

  // Whether the document is the platform's and the user pressed in it at most lifetime before
  // now.
  bool pressed_within(Time now, std::chrono::milliseconds lifetime = kPressLifetime) const;

  // As pressed_within, and uses the press up: it stands behind one request only.
  bool take_press(Time now, std::chrono::milliseconds lifetime = kPressLifetime);

  // Replaces the listener; an empty one removes it.
  void set_listener(Listener listener) { listener_ = std::move(listener); }

 private:
  void replace(Document document);
  bool same_origin(const config::PageAddress& address) const;

  const config::Context& context_;
  Document document_;
  std::uint64_t next_serial_ = 1;
  std::optional<Time> delivered_;  // the last real press the document has not noted yet
  std::optional<Time> pressed_;    // the last press in the document, not used up
  Listener listener_;
};

}  // namespace quillomar::documents
