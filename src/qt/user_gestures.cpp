// SPDX-License-Identifier: MIT
#include "qt/user_gestures.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWebEngineView>
#include <QWidget>

namespace quillomar::shell::qt {
namespace {

// How long the engine lets a page use the user's activation of it.
constexpr qint64 kActivationMilliseconds = 5000;

bool is_press(QEvent::Type type) {
  return type == QEvent::MouseButtonPress || type == QEvent::KeyPress || type == QEvent::TouchBegin;
}

QWebEngineView* view_of(QObject* receiver) {
  for (auto* widget = qobject_cast<QWidget*>(receiver); widget; widget = widget->parentWidget()) {
    if (auto* view = qobject_cast<QWebEngineView*>(widget)) return view;
  }
  return nullptr;
}

}  // namespace

UserGestures::UserGestures(QObject* parent) : QObject(parent) { QCoreApplication::instance()->installEventFilter(this); }

bool UserGestures::eventFilter(QObject* watched, QEvent* event) {
  // Events the window system delivered; those a program posts are not spontaneous.
  if (is_press(event->type()) && event->spontaneous()) {
    if (QWebEngineView* view = view_of(watched)) {
      Press& press = presses_[view];
      press.view = view;
      press.since.start();
    }
  }
  return QObject::eventFilter(watched, event);
}

bool UserGestures::take(const QWebEnginePage* page) {
  const QWebEngineView* view = page ? QWebEngineView::forPage(page) : nullptr;
  auto found = presses_.find(view);
  if (found == presses_.end()) return false;
  const bool recent = found->view && found->since.isValid() && found->since.elapsed() <= kActivationMilliseconds;
  presses_.erase(found);
  return recent;
}

}  // namespace quillomar::shell::qt
