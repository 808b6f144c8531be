// SPDX-License-Identifier: MIT
#pragma once

#include <string>

class QWebEnginePage;

namespace quillomar::shell::qt {

class QtApp;

// Reports every main-frame load of page that ends in a network or server error to the
// application's load-failure handler, as a failure of the window labelled label.
void report_load_failures(QtApp* app, QWebEnginePage* page, const std::string& label);

}  // namespace quillomar::shell::qt
