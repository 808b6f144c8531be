// SPDX-License-Identifier: MIT
#include "downloads/download_name.h"

#include <array>

#include "base/ascii.h"

namespace quillomar::downloads {
namespace {

bool is_control(unsigned char c) { return c < 0x20 || c == 0x7f; }

// Whether text starts with a bidirectional formatting character: U+200E, U+200F, U+202A to
// U+202E, U+2066 to U+2069 (three bytes each in UTF-8). They reorder how a name is shown, so
// "report<U+202E>fdp.exe" reads as "reportexe.pdf".
bool starts_with_bidi_control(std::string_view text) {
  if (text.size() < 3 || static_cast<unsigned char>(text[0]) != 0xe2) return false;
  const auto second = static_cast<unsigned char>(text[1]);
  const auto third = static_cast<unsigned char>(text[2]);
  return (second == 0x80 && (third == 0x8e || third == 0x8f || (third >= 0xaa && third <= 0xae))) ||
         (second == 0x81 && third >= 0xa6 && third <= 0xa9);
}

// The length of text cut to at most limit bytes without splitting a UTF-8 character.
std::size_t utf8_cut(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text.size();
  std::size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80) --cut;
  return cut;
}

// Where the extension starts (the dot), or npos. Compound endings stay one extension.
std::size_t extension_start(std::string_view name) {
  static constexpr std::array<std::string_view, 6> kCompound = {".tar.gz", ".tar.bz2", ".tar.xz",
                                                                 ".tar.zst", ".tar.lz", ".tar.Z"};
  for (std::string_view ending : kCompound) {
    if (name.size() > ending.size() && name.ends_with(ending)) return name.size() - ending.size();
  }
  const auto dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? std::string_view::npos : dot;
}

}  // namespace

std::string safe_download_name(std::string_view suggested) {
  const auto slash = suggested.find_last_of("/\\");
  if (slash != std::string_view::npos) suggested.remove_prefix(slash + 1);
  std::string clean;
  for (std::size_t i = 0; i < suggested.size(); ++i) {
    if (starts_with_bidi_control(suggested.substr(i))) {
      i += 2;
    } else if (!is_control(static_cast<unsigned char>(suggested[i]))) {
      clean += suggested[i];
    }
  }
  std::string name(base::trimmed(clean, ". "));
  if (name.size() > kMaxNameBytes) {
    const std::size_t dot = extension_start(name);
    const std::string extension = dot == std::string::npos || name.size() - dot > 32 ? "" : name.substr(dot);
    const std::string_view stem(name.data(), dot == std::string::npos || extension.empty() ? name.size() : dot);
    name = std::string(stem.substr(0, utf8_cut(stem, kMaxNameBytes - extension.size()))) + extension;
    name = std::string(base::trimmed(name, ". "));
  }
  return name.empty() ? std::string(kFallbackName) : name;
}

std::string numbered_name(std::string_view name, int n) {
  const std::size_t dot = extension_start(name);
  const std::string_view stem = name.substr(0, dot);
  const std::string_view extension = dot == std::string_view::npos ? std::string_view{} : name.substr(dot);
  return std::string(stem) + " (" + std::to_string(n) + ")" + std::string(extension);
}

std::string free_download_name(std::string_view name, const std::function<bool(const std::string&)>& taken) {
  std::string candidate(name);
  for (int n = 1; n <= 10000 && taken(candidate); ++n) candidate = numbered_name(name, n);
  return candidate;
}

}  // namespace quillomar::downloads
