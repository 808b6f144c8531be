// SPDX-License-Identifier: MIT
// The desktop's light or dark preference, from the settings portal, for the windows' fill and the
// web engine, so that pages see it through prefers-color-scheme; followed while the program runs.
#pragma once

#include <QObject>
#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "appearance/color_scheme.h"
#include "appearance/portal_color_scheme.h"
#include "base/once_waiters.h"
#include "platform/dbus.h"

class QWebEnginePage;

namespace quillomar::shell::qt {

class MainWindow;
class PageColorScheme;

// Asks the settings portal on the session bus at once, without waiting for it: until it answers
// the scheme is light (the portal's "no preference"), and the windows and pages given here follow
// every answer and every change that comes. The read waits for the portal at most read_limit; a
// portal that comes later is still heard (appearance::PortalColorScheme).
// Event-loop thread; a child of parent.
class DesktopColorScheme : public QObject {
  Q_OBJECT
 public:
  DesktopColorScheme(std::chrono::milliseconds read_limit, QObject* parent);
  ~DesktopColorScheme() override;

  appearance::ColorScheme scheme() const;
  // Runs done once the portal has answered, or its first read has ended without an answer.
  void when_settled(std::function<void()> done);

  // The window's fill follows the scheme.
  void add_window(MainWindow* window);
  // The engine has started with engine_scheme (apply_color_scheme); page's documents follow later
  // changes.
  void add_page(QWebEnginePage* page, appearance::ColorScheme engine_scheme);

 private:
  void changed(appearance::ColorScheme scheme);
  void settle();

  std::chrono::milliseconds read_limit_;
  platform::Pending connecting_;
  std::unique_ptr<appearance::PortalColorScheme> portal_;
  base::OnceWaiters settled_;
  std::vector<QPointer<MainWindow>> windows_;
  std::vector<QPointer<PageColorScheme>> pages_;
};

// The scheme that the engine, started after apply_color_scheme(scheme), gives its pages by itself:
// the scheme on Qt 6.4, whose engine answers prefers-color-scheme from its command line; light on
// Qt 6.8, whose engine ignores the command line's dark switch there (newer than 6.4 is taken to
// behave as 6.8 does; the pages then follow through DesktopColorScheme::add_page from the start).
appearance::ColorScheme engine_page_scheme(appearance::ColorScheme scheme);

// The one place that gives the web engine the scheme at its start. The engine takes it only from
// its command line, so this must run before the engine starts (before the first web profile is
// made); later changes reach the pages through DesktopColorScheme::add_page.
void apply_color_scheme(appearance::ColorScheme scheme);

}  // namespace quillomar::shell::qt
