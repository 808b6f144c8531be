// SPDX-License-Identifier: MIT
#include "downloads/continuation.h"

#include <charconv>
#include <optional>

namespace quillomar::downloads {
namespace {

// Asks for the rest of a kept part and judges the answer. judge_continuation accepts status 200
// without reading the header; for other statuses content_range must parse the header and
// same_total must accept its total before the positions are compared with the kept size. Whatever
// fits no case is Refused.
std::optional<std::int64_t> number(std::string_view text) {
  std::int64_t value = 0;
  // Eighteen digits stay below the int64_t limit of about 9.2e18.
  if (text.empty() || text.size() > 18) return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that is no digit, so "12x" fails the end check; it
  // also reads a minus sign, hence the test for negative values.
  if (error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

struct ContentRange {
  std::optional<std::int64_t> first, last;  // none for "*"
  std::int64_t total;
};

// "bytes F-L/T" or "bytes */T"; a "*" total (unknown) is not accepted.
std::optional<ContentRange> content_range(std::string_view text) {
  constexpr std::string_view unit = "bytes ";
  if (!text.starts_with(unit)) return std::nullopt;
  text.remove_prefix(unit.size());
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::optional<std::int64_t> total = number(text.substr(slash + 1));
  if (!total) return std::nullopt;
  const std::string_view range = text.substr(0, slash);
  if (range == "*") return ContentRange{std::nullopt, std::nullopt, *total};
  const std::size_t dash = range.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const auto first = number(range.substr(0, dash)), last = number(range.substr(dash + 1));
  // Positions count from 0 and last is inclusive: "bytes 100-199/200" passes, "bytes 100-200/200"
  // does not.
  if (!first || !last || *last < *first || *last >= *total) return std::nullopt;
  return ContentRange{first, last, *total};
}

bool same_total(std::int64_t total, std::int64_t recorded_total) {
  return recorded_total < 0 || total == recorded_total;
}

}  // namespace

std::string range_request(std::int64_t kept_bytes) { return "bytes=" + std::to_string(kept_bytes) + "-"; }

ContinuationAnswer judge_continuation(int status, std::string_view header, std::int64_t kept_bytes,
                                      std::int64_t recorded_total) {
  if (status == 200) return ContinuationAnswer::StartOver;
  const std::optional<ContentRange> range = content_range(header);
  if (!range || !same_total(range->total, recorded_total)) return ContinuationAnswer::Refused;
  // With 100 bytes kept, "bytes 100-199/200" is appended, while "bytes 100-149/200" stops short of
  // the end and is refused.
  if (status == 206 && range->first && *range->first == kept_bytes && *range->last == range->total - 1) {
    return ContinuationAnswer::Append;
  }
  if (status == 416 && !range->first && range->total == kept_bytes) return ContinuationAnswer::Complete;
  return ContinuationAnswer::Refused;
}

}  // namespace quillomar::downloads
