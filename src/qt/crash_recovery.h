// SPDX-License-Identifier: MIT
// Bringing a page back after its renderer process died.
#pragma once

#include <QObject>
#include <QUrl>
#include <QWebEnginePage>

#include "navigation/crash_reload_budget.h"

namespace quillomar::shell::qt {

// Watches page: when its renderer ends abnormally (killed, crashed, out of memory), the page it
// showed is loaded again, at most CrashReloadBudget::kMaxReloads times within its period; after
// that the page shows a local "stopped" page with a button that loads that address again (any
// address, the application's own offline page too; the address is not written into the page). A normal
// end (the application quitting) is left alone. A child of page; event-loop thread only.
class CrashRecovery : public QObject {
  Q_OBJECT
 public:
  explicit CrashRecovery(QWebEnginePage* page);

  // Every navigation of the page's top-level frame: one away from the stopped page means the user
  // (or the application) tried again, so the count starts afresh.
  void navigation_requested(const QUrl& target);
  // Ends the page's renderer process (one that no longer answers) and loads address in a new one;
  // that end is no crash and takes nothing of the budget.
  void restart(const QUrl& address);

 private:
  void terminated(QWebEnginePage::RenderProcessTerminationStatus status);
  void show_stopped_page();

  QWebEnginePage* page_;
  navigation::CrashReloadBudget budget_;
  QUrl last_address_;
  bool showing_stopped_ = false;
  QUrl restart_address_;  // set while a restart waits for the old process to end
};

}  // namespace quillomar::shell::qt
