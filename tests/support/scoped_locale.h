// SPDX-License-Identifier: MIT
// A locale of the C library for one test: built with localedef into a folder of its own (LOCPATH),
// made the locale of one category, and the old locale and LOCPATH put back at the end. The desktop
// toolkit sets the locales from the environment, so code that runs under it meets such locales.
#pragma once

#include <clocale>
#include <cstdlib>
#include <string>

#include "support/scoped_env.h"

namespace quillomar::testing {

class ScopedLocale {
 public:
  // source and charmap as localedef takes them, such as "de_DE" and "UTF-8"; category such as
  // LC_NUMERIC. active() tells whether the locale could be made (localedef needs the package
  // locales for its sources).
  ScopedLocale(int category, const std::string& source, const std::string& charmap) : category_(category) {
    const std::string name = source + "." + charmap;
    const std::string command = "localedef -i '" + source + "' -f '" + charmap + "' '" +
                                (dir_.path() / name).string() + "' >/dev/null 2>&1";
    // localedef may end with status 1 for warnings and still have built the locale.
    [[maybe_unused]] int status = std::system(command.c_str());
    if (const char* old = std::setlocale(category_, nullptr)) old_ = old;
    active_ = std::setlocale(category_, name.c_str()) != nullptr;
  }
  ~ScopedLocale() { std::setlocale(category_, old_.c_str()); }
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;

  bool active() const { return active_; }

 private:
  int category_;
  TempDir dir_;
  EnvVarGuard locpath_{"LOCPATH", dir_.str()};
  std::string old_ = "C";
  bool active_ = false;
};

}  // namespace quillomar::testing
