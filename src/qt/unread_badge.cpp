// SPDX-License-Identifier: MIT
#include "qt/unread_badge.h"

#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include "qt/badge_icon.h"
#include "qt/console_tag.h"
#include "qt/document_watch.h"
#include "qt/dock_badge.h"
#include "qt/launcher_entry.h"
#include "qt/program_tray.h"
#include "qt/web_page.h"

namespace quillomar::shell::qt {
namespace {

// Defines navigator.setAppBadge and clearAppBadge, which the engine accepts and drops, to report
// each call as a console message that starts with the per-launch tag. It runs in the main frame
// before the page's scripts, so the page never sees the tag, and the console function it keeps
// is the engine's own. Arguments are checked as the badging calls define them (a whole number
// from 0; none for a badge without a number).
QString badge_script(const QString& tag) {
  return QStringLiteral(R"JS((() => {
  const report = Function.prototype.call.bind(console.debug, console);
  const tag = "%1";
  const settled = Promise.resolve.bind(Promise);
  const refused = (text) => Promise.reject(new TypeError(text));
  const define = (name, method) => Object.defineProperty(Navigator.prototype, name,
      {value: method, writable: true, configurable: true, enumerable: true});
  define("setAppBadge", function setAppBadge(contents) {
    if (contents === undefined) { report(tag + "set"); return settled(); }
    let count;
    try { count = Math.trunc(Number(contents)); } catch (error) { return refused("not a number"); }
    if (!Number.isFinite(count) || count < 0 || count > Number.MAX_SAFE_INTEGER) {
      return refused("the badge must be a whole number from 0");
    }
    report(tag + "set:" + String(count));
    return settled();
  });
  define("clearAppBadge", function clearAppBadge() { report(tag + "clear"); return settled(); });
})();)JS").arg(tag);
}

}  // namespace

UnreadBadge::UnreadBadge(WebPage* page, DocumentWatch* documents, QString desktop_file_id)
    : QObject(page),
      page_(page),
      documents_(documents),
      desktop_file_id_(std::move(desktop_file_id)),
      script_tag_(console_tag(QStringLiteral("quillomar-badge"))) {
  QWebEngineScript script;
  script.setName(QStringLiteral("quillomar-badge"));
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(false);
  script.setSourceCode(badge_script(script_tag_));
  page->scripts().insert(script);
  page->add_console_reader([this](const QString& message) { return on_console_message(message); });

  // A load that starts on another site (an identity provider's sign-in) may end on the platform,
  // and one that starts on the platform may end elsewhere: the committed document decides, and
  // leaving the platform's documents takes the count at once.
  connect(documents, &DocumentWatch::document_changed, this, [this](bool platform) {
    update(unread_.document_started(platform));
    // The engine may tell the new document's title before the document tells of itself.
    if (platform) on_title(page_->title());
  });
  connect(page, &QWebEnginePage::titleChanged, this, &UnreadBadge::on_title);
}

void UnreadBadge::on_title(const QString& title) {
  // A document without a title (yet) has its address reported as its title.
  if (unread::is_address_title(title.toStdString(), page_->url().toString().toStdString())) return;
  update(unread_.title_changed(title.toStdString()));
}

void UnreadBadge::set_tray(QSystemTrayIcon* tray, const QIcon& image) {
  tray_ = tray;
  tray_image_ = image;
  apply_to_tray();
}

bool UnreadBadge::on_console_message(const QString& message) {
  if (!message.startsWith(script_tag_)) return false;
  // The page's address, never what the page says of itself, decides whether it may set a count.
  if (!documents_->record().document().platform) return true;
  if (auto call = unread::parse_badge_call(message.mid(script_tag_.size()).toStdString())) {
    update(unread_.badge_called(*call));
  }
  return true;
}

void UnreadBadge::update(const unread::Badge& badge) {
  if (badge == shown_) return;
  shown_ = badge;
  apply();
}

void UnreadBadge::apply() {
  apply_to_tray();
  send_launcher_badge(desktop_file_id_, shown_);
  show_dock_badge(QString::fromStdString(unread::badge_text(shown_)), shown_.shown);
}

void UnreadBadge::apply_to_tray() {
  if (!tray_ || tray_image_.isNull()) return;
  set_program_tray_image(tray_, shown_.shown ? badged_icon(tray_image_, QString::fromStdString(unread::badge_text(shown_)))
                                              : tray_image_);
}

}  // namespace quillomar::shell::qt
