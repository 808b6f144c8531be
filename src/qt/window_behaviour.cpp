// SPDX-License-Identifier: MIT
#include "qt/window_behaviour.h"

#include <QCoreApplication>
#include <QLayout>
#include <QMenu>
#include <QPointer>
#include <QShortcut>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "qt/crash_recovery.h"
#include "qt/find_bar.h"
#include "qt/link_clicks.h"
#include "qt/main_window.h"
#include "qt/navigation_filter.h"
#include "qt/page_color_scheme.h"
#include "qt/web_page.h"

namespace quillomar::shell::qt {
namespace {

template <class Action>
void add_keys(MainWindow& window, QList<QKeySequence> keys, Action action) {
  auto* shortcut = new QShortcut(&window);
  shortcut->setKeys(keys);
  shortcut->setContext(Qt::WindowShortcut);
  QObject::connect(shortcut, &QShortcut::activated, &window, action);
}

void install_keys(MainWindow& window) {
  QWebEngineView* view = window.view();
  add_keys(window, {QKeySequence(Qt::CTRL | Qt::Key_R), QKeySequence(Qt::Key_F5)}, [view] { view->reload(); });
  add_keys(window, {QKeySequence(Qt::ALT | Qt::Key_Left)}, [view] { view->back(); });
  add_keys(window, {QKeySequence(Qt::ALT | Qt::Key_Right)}, [view] { view->forward(); });
  // The find bar is made on first use: most runs never search, and the window appears sooner.
  add_keys(window, {QKeySequence(Qt::CTRL | Qt::Key_F)}, [&window, view, find_bar = QPointer<FindBar>()]() mutable {
    if (!find_bar) {
      find_bar = new FindBar(view, &window);
      window.layout()->addWidget(find_bar);
    }
    find_bar->open();
  });
  // Through the close request, so the window-event handler decides, as for the close button.
  add_keys(window, {QKeySequence(Qt::CTRL | Qt::Key_W)}, [&window] { window.close(); });
  // The same end as the tray's Quit; on a desktop without a tray the only way out.
  add_keys(window, {QKeySequence(Qt::CTRL | Qt::Key_Q)}, [] { QCoreApplication::exit(0); });
}

// The engine's menu offers entries that do nothing or escape the link rules in this window:
// viewing the source (a new window, refused), inspecting (no developer tools page), and opening a
// link in this window or a new tab (a new window goes to the browser; one entry for it is enough).
void install_context_menu(QWebEngineView* view) {
  view->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(view, &QWidget::customContextMenuRequested, view, [view](const QPoint& position) {
    QMenu* menu = view->createStandardContextMenu();
    QWebEnginePage* page = view->page();
    std::vector<QWebEnginePage::WebAction> dropped = {QWebEnginePage::ViewSource,
                                                      QWebEnginePage::OpenLinkInThisWindow,
                                                      QWebEnginePage::OpenLinkInNewTab};
    if (!page->devToolsPage() || is_color_scheme_tools(page->devToolsPage())) {
      dropped.push_back(QWebEnginePage::InspectElement);
    }
    for (auto action : dropped) menu->removeAction(page->action(action));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (menu->isEmpty()) {
      delete menu;
      return;
    }
    menu->popup(view->mapToGlobal(position));
  });
}

}  // namespace

void install_window_behaviour(MainWindow& window, const std::string& local_scheme) {
  QWebEngineView* view = window.view();
  auto* page = static_cast<WebPage*>(view->page());
  page->settings()->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
  // Frames' mail and phone links reach the desktop through the engine, which asks the navigation
  // filter and then checks for a user gesture itself.
  page->settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::AllowUnknownUrlSchemesFromUserInteraction);
  install_link_click_watch(*page);
  auto* recovery = new CrashRecovery(page);
  page->set_navigation_filter(
      [page, recovery, local_scheme](const QUrl& url, QWebEnginePage::NavigationType type, bool main_frame) {
        const bool follow = follow_navigation(*page, url, type, main_frame, local_scheme);
        if (follow && main_frame) recovery->navigation_requested(url);
        return follow;
      });

  install_keys(window);
  install_context_menu(view);
}

}  // namespace quillomar::shell::qt
