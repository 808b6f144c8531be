// SPDX-License-Identifier: MIT
#include "commands/accelerator.h"

#include <algorithm>
#include <array>
#include <vector>

#include "base/ascii.h"

namespace quillomar::commands {
namespace {

// Parses key combinations into four modifier flags and one canonical key, and prints them back in
// a fixed order. Parsing first settles whether the plus key is meant, then splits at "+", takes
// the last token as the key and reads the others as modifiers in whatever order they come. A key
// is tried as a letter, a digit, a function key and finally against the table of spellings. One
// unknown token makes the whole text fail.
struct KeyName {
  std::string_view spelling;   // lower case, as a page may write it
  std::string_view canonical;  // as the shell names it
};

// Several spellings may share one canonical name. The size must equal the number of rows: a
// missing row would leave an empty entry at the end, which an empty token would match. "+" has no
// row because the parser handles it before splitting.
constexpr std::array<KeyName, 48> kKeyNames = {{
    {"space", "Space"},         {"tab", "Tab"},
    {"enter", "Enter"},         {"return", "Enter"},
    {"escape", "Escape"},       {"esc", "Escape"},
    {"backspace", "Backspace"}, {"delete", "Delete"},
    {"del", "Delete"},          {"insert", "Insert"},
    {"home", "Home"},           {"end", "End"},
    {"pageup", "PageUp"},       {"pagedown", "PageDown"},
    {"up", "Up"},               {"arrowup", "Up"},
    {"down", "Down"},           {"arrowdown", "Down"},
    {"left", "Left"},           {"arrowleft", "Left"},
    {"right", "Right"},         {"arrowright", "Right"},
    {"plus", "Plus"},           {"minus", "Minus"},
    {"-", "Minus"},             {"equal", "Equal"},
    {"=", "Equal"},             {"comma", "Comma"},
    {",", "Comma"},             {"period", "Period"},
    {".", "Period"},            {"slash", "Slash"},
    {"/", "Slash"},             {"semicolon", "Semicolon"},
    {";", "Semicolon"},         {"quote", "Quote"},
    {"'", "Quote"},             {"bracketleft", "BracketLeft"},
    {"[", "BracketLeft"},       {"bracketright", "BracketRight"},
    {"]", "BracketRight"},      {"backslash", "Backslash"},
    {"\\", "Backslash"},        {"backquote", "Backquote"},
    {"`", "Backquote"},         {"pgup", "PageUp"},
    {"pgdown", "PageDown"},     {"ins", "Insert"},
}};

std::optional<std::string> canonical_key(std::string_view token) {
  const std::string key = base::to_lower_ascii(token);
  if (key.size() == 1 && key[0] >= 'a' && key[0] <= 'z') return std::string(1, char(key[0] - 'a' + 'A'));
  if (key.size() == 1 && key[0] >= '0' && key[0] <= '9') return key;
  if (key.size() >= 2 && key.size() <= 3 && key[0] == 'f' &&
      std::all_of(key.begin() + 1, key.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    // The length test leaves one or two digits, so the conversion can neither throw nor overflow.
    // "f12" gives "F12"; "f0", "f05" and "f25" are refused, and a lone "f" was already taken as a
    // letter.
    int n = std::stoi(key.substr(1));
    if (n >= 1 && n <= 24 && key[1] != '0') return "F" + std::to_string(n);
    return std::nullopt;
  }
  for (const auto& name : kKeyNames) {
    if (name.spelling == key) return std::string(name.canonical);
  }
  return std::nullopt;
}

}  // namespace

// The order does not depend on the input: "shift+ctrl+s" is printed as "Ctrl+Shift+S". The plus
// key is printed by name, so the result can be parsed again.
std::string Accelerator::text() const {
  std::string out;
  if (ctrl) out += "Ctrl+";
  if (alt) out += "Alt+";
  if (shift) out += "Shift+";
  if (super) out += "Super+";
  return out + key;
}

std::optional<Accelerator> parse_accelerator(std::string_view text) {
  Accelerator accelerator;
  std::string_view rest = text;
  // "Ctrl++" (and "+" alone): the key is the plus key itself.
  const bool plus_key = rest == "+" || rest.ends_with("++");
  // Drops the key together with its separator: "Ctrl++" leaves "Ctrl". A lone "+" is only one
  // character long, and the minimum keeps the removal within the view.
  rest.remove_suffix(plus_key ? std::min<std::size_t>(rest.size(), 2) : 0);
  std::vector<std::string_view> tokens;
  // rest is not shortened here, so the loop ends at the break after the last token. "Ctrl+" puts
  // start at the end of the view, which substr accepts, and yields a last token that is empty and
  // is refused as a key.
  for (std::size_t start = 0; !rest.empty();) {
    auto plus = rest.find('+', start);
    tokens.push_back(rest.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start));
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  if (plus_key) {
    accelerator.key = "Plus";
  } else {
    if (tokens.empty()) return std::nullopt;
    auto key = canonical_key(tokens.back());
    if (!key) return std::nullopt;
    accelerator.key = *key;
    tokens.pop_back();
  }
  // Repeating a modifier only sets its flag again. "cmd" alone means Super, whereas the combined
  // "cmdorctrl" spellings mean Ctrl.
  for (std::string_view token : tokens) {
    const std::string modifier = base::to_lower_ascii(token);
    if (modifier == "ctrl" || modifier == "control" || modifier == "cmdorctrl" || modifier == "cmdorcontrol" ||
        modifier == "commandorctrl" || modifier == "commandorcontrol") {
      accelerator.ctrl = true;
    } else if (modifier == "alt" || modifier == "option") {
      accelerator.alt = true;
    } else if (modifier == "shift") {
      accelerator.shift = true;
    } else if (modifier == "super" || modifier == "meta" || modifier == "cmd" || modifier == "command") {
      accelerator.super = true;
    } else {
      return std::nullopt;
    }
  }
  return accelerator;
}

}  // namespace quillomar::commands
