// SPDX-License-Identifier: MIT
#include "spelling/spelling_languages.h"

#include <algorithm>


namespace quillomar::spelling {
namespace {

// Turns the locale variables into dictionary names in two stages: locale_tags builds a list of
// tags in order of preference, passing each raw name through language_tag, and choose_languages
// matches those tags against the available names. Letters are tested and changed by ASCII ranges,
// so the process's own locale cannot alter a tag. Nothing is kept between calls.
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return out;
}

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  }
  return out;
}

// Without a '-' find gives npos and the whole tag is the language: "en-US" gives "en", "de" gives
// "de".
std::string_view language_of(std::string_view tag) { return tag.substr(0, tag.find('-')); }

// The entries of LANGUAGE, then the locale that LC_ALL, LC_MESSAGES or LANG sets, as gettext
// reads them: LANGUAGE does not apply to the C locale.
std::vector<std::string> locale_tags(const LocaleVariables& locale) {
  // An empty variable counts as unset. With LC_ALL empty, LC_MESSAGES "de_DE" and LANG "fr_FR",
  // the result is "de_DE".
  const std::string& messages = !locale.lc_all.empty()        ? locale.lc_all
                                : !locale.lc_messages.empty() ? locale.lc_messages
                                                              : locale.lang;
  const std::string main = language_tag(messages);
  std::vector<std::string> tags;
  if (!main.empty()) {
    std::string_view list = locale.language;
    while (!list.empty()) {
      // For the last entry find gives npos, which is cut to the list's length; the same cut below
      // keeps remove_prefix within the view. "de:fr" gives "de", then "fr", then ends. An empty
      // entry, as in "de::fr", has no tag and is skipped.
      const std::size_t end = std::min(list.find(':'), list.size());
      if (std::string tag = language_tag(list.substr(0, end)); !tag.empty()) tags.push_back(tag);
      list.remove_prefix(std::min(end + 1, list.size()));
    }
    tags.push_back(main);
  }
  return tags;
}

}  // namespace

std::string language_tag(std::string_view locale) {
  // A missing mark gives npos, the largest value, so min picks the mark that is there, or the
  // whole name when neither is: "ca_ES@valencia" becomes "ca_ES".
  locale = locale.substr(0, std::min(locale.find('.'), locale.find('@')));
  const std::string_view language = locale.substr(0, locale.find('_'));
  // The length alone rejects "C" and "POSIX", and also an empty name.
  if (language.size() < 2 || language.size() > 3 || !std::all_of(language.begin(), language.end(), is_letter)) {
    return "";
  }
  // Equal lengths mean there is no '_'. Returning here also keeps the substr below from starting
  // past the end, which would throw.
  if (language.size() == locale.size()) return lower(language);
  const std::string_view region = locale.substr(language.size() + 1);
  // A region that is not two letters is dropped and the language kept: "es_419" gives "es".
  if (region.size() != 2 || !std::all_of(region.begin(), region.end(), is_letter)) return lower(language);
  return lower(language) + "-" + upper(region);
}

std::vector<std::string> choose_languages(const LocaleVariables& locale, std::vector<std::string> available) {
  // Sorting the copy makes the pick among dictionaries of one language independent of the caller's
  // order: for "en-GB" with only "en-US" and "en-AU" there, "en-AU" is taken.
  std::sort(available.begin(), available.end());
  std::vector<std::string> chosen;
  auto choose = [&](const std::string& name) {
    // Two tags can lead to one dictionary, as "de_DE" and "de" do when only "de-DE" is there; it
    // is kept once and takes one place.
    if (chosen.size() < kMaxLanguages && std::find(chosen.begin(), chosen.end(), name) == chosen.end()) {
      chosen.push_back(name);
    }
  };
  for (const std::string& tag : locale_tags(locale)) {
    auto exact = std::find(available.begin(), available.end(), tag);
    if (exact != available.end()) {
      choose(*exact);
      continue;
    }
    auto same_language = std::find_if(available.begin(), available.end(), [&](const std::string& name) {
      return language_of(name) == language_of(tag);
    });
    if (same_language != available.end()) choose(*same_language);
  }
  // The fallback is not looked up in available, so it can be returned when no such dictionary is
  // there.
  if (chosen.empty()) chosen.emplace_back(kFallbackLanguage);
  return chosen;
}

}  // namespace quillomar::spelling
