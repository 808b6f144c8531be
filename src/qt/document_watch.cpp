// SPDX-License-Identifier: MIT
#include "qt/document_watch.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <QWidget>

#include "documents/user_activation.h"
#include "qt/console_tag.h"
#include "qt/desktop_focus.h"
#include "qt/page_address.h"
#include "qt/web_page.h"

namespace quillomar::shell::qt {
namespace {

// Feeds record_ from two separate sources: console messages of a script injected into the page,
// and input events seen by a filter on the whole application. The constructor wires both, along
// with the page's address changes and the end of its render process. tag_ ties the script to
// on_console_message(), which tells its messages from the page's own by that prefix.
constexpr quint32 kWorld = QWebEngineScript::ApplicationWorld;

// The console function is this world's own, so the page's scripts never see the tag, and the
// listeners sit on the window in the capture phase, where every press in the document passes
// first.
QString watch_script(const QString& tag) {
  // The first report runs with the script, once per new document. A page restored from the
  // back-forward cache does not run it again, so pageshow reports that case; on an ordinary load
  // persisted is false and nothing is reported twice. One mouse click can report "press" twice,
  // for pointerdown and for mousedown.
  return QStringLiteral(R"JS((() => {
  const report = Function.prototype.call.bind(console.debug, console);
  const tag = "%1";
  report(tag + "document");
  addEventListener('pageshow', (event) => { if (event.isTrusted && event.persisted) report(tag + "document"); }, true);
  const pressed = (event) => { if (event.isTrusted) report(tag + "press"); };
  for (const type of ['pointerdown', 'mousedown', 'touchstart', 'keydown']) addEventListener(type, pressed, true);
})();)JS").arg(tag);
}

// Qt delivers the second press of a double click as MouseButtonDblClick in place of
// MouseButtonPress, so both are listed.
bool is_press(QEvent::Type type) {
  return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick || type == QEvent::KeyPress ||
         type == QEvent::TouchBegin;
}

// Input may go to a child widget inside the view, hence the walk up the parents. A receiver that
// is no widget, or a null view, gives false.
bool is_inside(QObject* receiver, const QWebEngineView* view) {
  for (auto* widget = qobject_cast<QWidget*>(receiver); widget; widget = widget->parentWidget()) {
    if (widget == view) return true;
  }
  return false;
}

}  // namespace

DocumentWatch::DocumentWatch(WebPage* page, const config::Context& context)
    : QObject(page), page_(page), tag_(console_tag(QStringLiteral("quillomar-document"))), record_(context) {
  setObjectName(QStringLiteral("quillomar-document-watch"));
  QWebEngineScript script;
  script.setName(QStringLiteral("quillomar-document-watch"));
  script.setSourceCode(watch_script(tag_));
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(kWorld);
  script.setRunsOnSubFrames(false);
  page->scripts().insert(script);
  page->add_console_reader([this](const QString& message) { return on_console_message(message); });

  record_.set_listener([this](const documents::Document& document) { emit document_changed(document.platform); });
  connect(page, &QWebEnginePage::urlChanged, this,
          [this](const QUrl& url) { record_.address_changed(page_address(url)); });
  connect(page, &QWebEnginePage::renderProcessTerminated, this, [this] { record_.gone(); });
  // On the application, not the view: a filter on the view would miss events sent to its child
  // widgets.
  QCoreApplication::instance()->installEventFilter(this);
}

// Finds the watch by the object name the constructor sets; the two strings must stay equal.
DocumentWatch* DocumentWatch::of(const QWebEnginePage* page) {
  if (!page) return nullptr;
  return page->findChild<DocumentWatch*>(QStringLiteral("quillomar-document-watch"), Qt::FindDirectChildrenOnly);
}

documents::WindowState DocumentWatch::window_state() const {
  const QWebEngineView* view = QWebEngineView::forPage(page_);
  const QWidget* window = view ? view->window() : nullptr;
  if (!window) return {};
  const bool visible = window->isVisible() && !window->isMinimized();
  return {visible, visible && is_active_on_desktop(*window)};
}

bool DocumentWatch::eventFilter(QObject* watched, QEvent* event) {
  // Events the window system delivered; those a program posts are not spontaneous.
  if (is_press(event->type()) && event->spontaneous() && is_inside(watched, QWebEngineView::forPage(page_))) {
    // The filter runs before the receiver gets the event, so the delivery is recorded ahead of the
    // note the document makes of the same press.
    record_.input_delivered(documents::Clock::now());
  }
  return QObject::eventFilter(watched, event);
}

bool DocumentWatch::on_console_message(const QString& message) {
  // False leaves the message to others; a tagged one is consumed even when its word is unknown.
  if (!message.startsWith(tag_)) return false;
  const QStringView what = QStringView(message).mid(tag_.size());
  if (what == u"document") {
    record_.committed(page_addresses(*page_));
  } else if (what == u"press") {
    record_.pressed_in_document(documents::Clock::now());
  }
  return true;
}

}  // namespace quillomar::shell::qt
