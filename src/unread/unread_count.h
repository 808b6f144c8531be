// SPDX-License-Identifier: MIT
// The unread count that platform pages show: what they set through the badging calls, or, while a
// page never made one, the leading "(N)" or "(N+)" of its title.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillomar::unread {

// Counts above this are kept as this: every place that shows one shows "99+" long before.
inline constexpr std::uint32_t kMaxCount = 999999;

// What the desktop shows: nothing, a mark without a number (a badge set without a count), or a count.
struct Badge {
  bool shown = false;
  std::uint32_t count = 0;  // 0 while shown: the mark without a number
  bool operator==(const Badge&) const = default;
};

// The count of a title that begins with "(N)" or "(N+)" followed by its end or a space; nothing
// for any other title. Counts are capped at kMaxCount.
std::optional<std::uint32_t> title_count(std::string_view title);

// Whether a title is only the page's address, which the engine reports as the title of a
// document that has none (yet).
bool is_address_title(std::string_view title, std::string_view address);

// The text drawn for a badge: "" for none and for the mark, "1" to "99", then "99+".
std::string badge_text(const Badge& badge);

// A badging call of a page, as its injected script reports it: "set:N", "set" (a mark) or
// "clear". Anything else is nothing.
struct BadgeCall {
  bool clear = false;
  std::optional<std::uint32_t> count;  // for a set: nothing is the mark
};
std::optional<BadgeCall> parse_badge_call(std::string_view text);

// The window's unread state. Only platform documents give a count; once a document made a badging
// call its title no longer counts, until the next document.
class UnreadCount {
 public:
  // A new document starts loading; platform says whether it is one of the platform's.
  Badge document_started(bool platform);
  Badge title_changed(std::string_view title);
  Badge badge_called(const BadgeCall& call);
  Badge badge() const { return badge_; }

 private:
  bool platform_ = false;
  bool page_called_ = false;
  Badge badge_;
};

}  // namespace quillomar::unread
