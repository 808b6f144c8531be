// SPDX-License-Identifier: MIT
// Which spelling dictionaries to use: the languages of the user's locale that have one, in the
// order the locale variables give them, else US English.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillomar::spelling {

inline constexpr std::string_view kFallbackLanguage = "en-US";
// Checking a word in more languages costs more for every word typed.
inline constexpr std::size_t kMaxLanguages = 3;

// The locale variables as the environment gives them ("" when unset).
struct LocaleVariables {
  std::string language;  // LANGUAGE: a colon-separated list, read only when the locale is not C
  std::string lc_all;
  std::string lc_messages;
  std::string lang;
};

// A locale name as a dictionary name: "en_US.UTF-8@euro" is "en-US", "de" stays "de"; "" for
// the C and POSIX locales and for names that are no language.
std::string language_tag(std::string_view locale);

// The dictionaries (names as in available, e.g. "en-US") for the locale's languages, at most
// kMaxLanguages: a language with a region takes its own dictionary, else another of the same
// language; one without a region takes the first of its language. Without a match: US English.
std::vector<std::string> choose_languages(const LocaleVariables& locale, std::vector<std::string> available);

}  // namespace quillomar::spelling
