// SPDX-License-Identifier: MIT
// The user's own input to the web views, as the desktop delivered it.
#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>

class QWebEnginePage;
class QWebEngineView;

namespace quillomar::shell::qt {

// Watches the application's input events for a press of a mouse button, a key or a touch in a
// web view. The engine tells the embedder of no user gesture behind a download, so a request is
// taken as the user's when such a press reached the page's view shortly before, as long as the
// engine counts a press as the user's activation of the page (5 s); each press stands behind one
// request only. Script and DevTools input never pass through here. Event-loop thread only.
class UserGestures : public QObject {
  Q_OBJECT
 public:
  explicit UserGestures(QObject* parent);
  // Whether a press in page's view stands behind a request made now; uses the press up.
  bool take(const QWebEnginePage* page);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Press {
    QPointer<QWebEngineView> view;
    QElapsedTimer since;
  };
  QHash<const QWebEngineView*, Press> presses_;
};

}  // namespace quillomar::shell::qt
