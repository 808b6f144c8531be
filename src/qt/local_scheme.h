// SPDX-License-Identifier: MIT
#pragma once

#include <QWebEngineUrlSchemeHandler>
#include <map>
#include <string>

namespace quillomar::shell::qt {

// Registers the private scheme with the web engine; must run before the first web engine object
// is made (see engine_environment.h).
void register_local_scheme(const std::string& scheme);

// Serves the application's packaged pages on the private scheme; a path that is not packaged is
// answered as not found.
class LocalSchemeHandler : public QWebEngineUrlSchemeHandler {
  Q_OBJECT
 public:
  LocalSchemeHandler(std::map<std::string, std::string> pages, QObject* parent);
  void requestStarted(QWebEngineUrlRequestJob* job) override;

 private:
  std::map<std::string, std::string> pages_;
};

}  // namespace quillomar::shell::qt
