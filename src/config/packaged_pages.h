// SPDX-License-Identifier: MIT
// The application's own pages (dist/), compiled into the program when it is built, so the offline
// page is there whenever the program is, however it was installed.
#pragma once

#include <map>
#include <string>

namespace quillomar::config {

// Path on the private scheme ("/index.html") -> the file's bytes.
std::map<std::string, std::string> packaged_page_files();

}  // namespace quillomar::config
