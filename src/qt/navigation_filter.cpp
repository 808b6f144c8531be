// SPDX-License-Identifier: MIT
#include "qt/navigation_filter.h"

#include <QDesktopServices>
#include <QPointer>

#include "config/settings.h"
#include "navigation/link_decision.h"
#include "qt/link_clicks.h"

namespace quillomar::shell::qt {

bool follow_navigation(QWebEnginePage& page, const QUrl& target, QWebEnginePage::NavigationType type,
                       bool main_frame, const std::string& local_scheme) {
  const std::string target_text = target.toString(QUrl::FullyEncoded).toStdString();
  const std::string current_text = page.url().toString(QUrl::FullyEncoded).toStdString();
  // In a frame the engine's own gesture check decides (see the header).
  const bool clicked = !main_frame || type == QWebEnginePage::NavigationTypeLinkClicked;
  const navigation::NavigationRequest request{target_text, current_text, clicked, !main_frame};
  const navigation::OwnPages own{config::kPlatformOriginPatterns, local_scheme};
  const navigation::LinkAction action = navigation::decide_navigation(request, own);
  if (!main_frame) return action != navigation::LinkAction::kRefuse;
  if (action == navigation::LinkAction::kStay) return true;
  if (action == navigation::LinkAction::kRefuse) return false;
  QPointer<QWebEnginePage> alive(&page);
  ask_if_user_clicked(page, target, [alive, target, action](bool clicked) {
    if (clicked) {
      QDesktopServices::openUrl(target);
    } else if (alive && action == navigation::LinkAction::kOpenInBrowser) {
      // Not the user's click: the window follows the script, as for any script navigation.
      alive->setUrl(target);
    }
  });
  return false;
}

}  // namespace quillomar::shell::qt
