// SPDX-License-Identifier: MIT
#include "shell/qt/navigation_filter.h"

#include <QDesktopServices>

#include "config/settings.h"
#include "navigation/link_decision.h"

namespace quillomar::shell::qt {

bool follow_navigation(const QWebEnginePage& page, const QUrl& target, QWebEnginePage::NavigationType type,
                       const std::string& local_scheme) {
  // Both addresses are put in the same fully encoded form, so the decision never compares an
  // encoded spelling with a decoded one.
  const std::string target_text = target.toString(QUrl::FullyEncoded).toStdString();
  const std::string current_text = page.url().toString(QUrl::FullyEncoded).toStdString();
  const navigation::NavigationRequest request{target_text, current_text,
                                              type == QWebEnginePage::NavigationTypeLinkClicked};
  const navigation::OwnPages own{config::kPlatformOriginPatterns, local_scheme};
  switch (navigation::decide_navigation(request, own)) {
    case navigation::LinkAction::kStay:
      return true;
    case navigation::LinkAction::kOpenInBrowser:
    case navigation::LinkAction::kOpenWithDesktop:
      // One call serves both actions, because the desktop picks the program by the scheme of the
      // address. The page stays where it is whether or not a program opens.
      QDesktopServices::openUrl(target);
      return false;
    case navigation::LinkAction::kRefuse:
      return false;
  }
  // Reached only for a value outside the cases above; the navigation is then not followed.
  return false;
}

}  // namespace quillomar::shell::qt
