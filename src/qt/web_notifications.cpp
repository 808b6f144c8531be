// SPDX-License-Identifier: MIT
#include "qt/web_notifications.h"

#include <QApplication>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWidget>

namespace quillomar::shell::qt {
namespace {

bool replaces_shown(const QWebEngineNotification& incoming, const QWebEngineNotification& shown) {
  return !incoming.tag().isEmpty() && incoming.tag() == shown.tag() && incoming.origin() == shown.origin();
}

// In the page's own world, where its notifications live. A close before the show event is the
// one the engine drops; closing again on that event reaches it, and a notification that is shown
// already never hears that event again, so its close goes once.
constexpr char kEarlyClose[] = R"JS((() => {
  if (typeof Notification !== 'function' || !Notification.prototype) return;
  const close = Notification.prototype.close;
  if (typeof close !== 'function') return;
  Object.defineProperty(Notification.prototype, 'close', {
    configurable: true, enumerable: true, writable: true,
    value: function () {
      const result = close.call(this);
      this.addEventListener('show', () => close.call(this), {once: true});
      return result;
    },
  });
})();)JS";

}  // namespace

void WebNotifications::follow_early_closes(QWebEngineProfile& profile) {
  QWebEngineScript script;
  script.setName(QStringLiteral("quillomar-notification-closes"));
  script.setSourceCode(QString::fromUtf8(kEarlyClose));
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(true);
  profile.scripts()->insert(script);
}

WebNotifications::WebNotifications(DesktopNotifications& desktop, std::function<void()> reveal,
                                   std::function<QWidget*()> main_window, QObject* parent)
    : QObject(parent), desktop_(desktop), reveal_(std::move(reveal)), main_window_(std::move(main_window)) {}

void WebNotifications::present(std::unique_ptr<QWebEngineNotification> incoming) {
  // Deleted later: the last owner may let go inside one of the notification's own signals.
  std::shared_ptr<QWebEngineNotification> notification(incoming.release(),
                                                       [](QWebEngineNotification* n) { n->deleteLater(); });
  std::weak_ptr<QWebEngineNotification> weak = notification;

  // A notification with the tag of a shown one from the same origin takes its place. Untagged ones
  // never replace anything (the engine's own comparison takes two empty tags as equal).
  quint64 replaces = 0;
  for (const auto& [id, shown] : shown_) {
    if (replaces_shown(*notification, *shown)) replaces = id;
  }
  if (replaces != 0) shown_.erase(replaces);

  DesktopNotice notice;
  notice.title = notification->title();
  notice.body = notification->message();
  notice.image = notification->icon();
  notice.paced = true;
  notice.actions = {{QStringLiteral("default"), tr("Open")}};
  notice.on_action = [this, weak](const QString& key) {
    if (key != QLatin1String("default")) return;
    reveal_();
    if (auto clicked = weak.lock()) clicked->click();
  };
  const auto id_cell = std::make_shared<quint64>(0);
  notice.on_dismissed = [this, weak, id_cell] {
    if (auto dismissed = weak.lock()) dismissed->close();
    forget(*id_cell);
  };
  const quint64 id = desktop_.show(std::move(notice), replaces);
  *id_cell = id;
  shown_[id] = notification;
  connect(notification.get(), &QWebEngineNotification::closed, this, [this, id] {
    desktop_.withdraw(id);
    forget(id);
  });
  notification->show();

  if (QWidget* window = main_window_(); window && !window->isActiveWindow()) {
    // Zero: until the window is activated again.
    QApplication::alert(window, 0);
  }
}

void WebNotifications::forget(quint64 id) { shown_.erase(id); }

}  // namespace quillomar::shell::qt
