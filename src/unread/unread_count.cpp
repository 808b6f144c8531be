// SPDX-License-Identifier: MIT
#include "unread/unread_count.h"

#include <algorithm>

namespace quillomar::unread {
namespace {

// Reads unread counts from two kinds of text, page titles and badging calls, and decides which of
// them the badge follows. The parsers keep no state and share take_count; UnreadCount holds the
// badge, and its event methods return it after each event. document_started has to come first:
// until it reports a platform document, titles and calls leave the badge unchanged.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The digits at the front of text as a count capped at kMaxCount; text is left after them.
std::optional<std::uint32_t> take_count(std::string_view& text) {
  std::size_t digits = 0;
  std::uint64_t value = 0;
  while (digits < text.size() && is_digit(text[digits])) {
    // Capping at each digit keeps the product below ten million, so a digit run of any length
    // cannot overflow. "1234567" reaches 123456, then 1234567, which becomes 999999.
    value = std::min<std::uint64_t>(value * 10 + std::uint64_t(text[digits] - '0'), kMaxCount);
    ++digits;
  }
  // No digits is different from a zero: "0" gives a count of 0, an empty text gives nothing.
  if (digits == 0) return std::nullopt;
  text.remove_prefix(digits);
  return std::uint32_t(value);
}

}  // namespace

std::optional<std::uint32_t> title_count(std::string_view title) {
  if (title.empty() || title.front() != '(') return std::nullopt;
  title.remove_prefix(1);
  std::optional<std::uint32_t> count = take_count(title);
  if (!count) return std::nullopt;
  if (!title.empty() && title.front() == '+') title.remove_prefix(1);
  if (title.empty() || title.front() != ')') return std::nullopt;
  title.remove_prefix(1);
  // "(3)" and "(3) Inbox" have a count, "(3)D" has none.
  if (!title.empty() && title.front() != ' ') return std::nullopt;
  return count;
}

bool is_address_title(std::string_view title, std::string_view address) {
  // An empty title is not an address title, even when the address is empty too.
  if (title.empty() || title == address) return !title.empty();
  const std::size_t scheme_end = address.find("://");
  return scheme_end != std::string_view::npos && address.substr(scheme_end + 3) == title;
}

std::string badge_text(const Badge& badge) {
  // The mark and no badge give the same empty text, so only shown tells them apart.
  if (!badge.shown || badge.count == 0) return "";
  if (badge.count > 99) return "99+";
  return std::to_string(badge.count);
}

std::optional<BadgeCall> parse_badge_call(std::string_view text) {
  if (text == "clear") return BadgeCall{true, std::nullopt};
  if (text == "set") return BadgeCall{false, std::nullopt};
  constexpr std::string_view kSet = "set:";
  if (!text.starts_with(kSet)) return std::nullopt;
  text.remove_prefix(kSet.size());
  std::optional<std::uint32_t> count = take_count(text);
  // "set:" without digits and "set:5x" are both rejected. "set:0" passes with a count of 0, which
  // badge_called treats as a clear.
  if (!count || !text.empty()) return std::nullopt;
  return BadgeCall{false, count};
}

Badge UnreadCount::document_started(bool platform) {
  platform_ = platform;
  // Titles count again from here, so the next title replaces a badge kept from the last document,
  // even one set by a call.
  page_called_ = false;
  // A count the platform gave stays through its own navigations, until the new document says
  // otherwise; other pages have none.
  if (!platform_) badge_ = Badge{};
  return badge_;
}

Badge UnreadCount::title_changed(std::string_view title) {
  if (!platform_ || page_called_) return badge_;
  const std::optional<std::uint32_t> count = title_count(title);
  // A zero must not be stored as shown, since that would be the mark: "(0) Inbox" clears the badge
  // just as a title without a count does.
  badge_ = count && *count > 0 ? Badge{true, *count} : Badge{};
  return badge_;
}

Badge UnreadCount::badge_called(const BadgeCall& call) {
  if (!platform_) return badge_;
  // Set for a clear as well, so that a later title "(3) Inbox" does not bring back a badge the
  // page has removed.
  page_called_ = true;
  // Setting 0 clears the badge, as the badging calls define it.
  if (call.clear || (call.count && *call.count == 0)) {
    badge_ = Badge{};
  } else {
    badge_ = Badge{true, call.count.value_or(0)};
  }
  return badge_;
}

}  // namespace quillomar::unread
