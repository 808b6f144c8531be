// SPDX-License-Identifier: MIT
#include "qt/link_clicks.h"

#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace quillomar::shell::qt {
namespace {

constexpr quint32 kWorld = QWebEngineScript::ApplicationWorld;

// Every frame watches its own document; the top document keeps the record. A frame of the top
// document's origin reaches it through window.top in this world (the page's scripts cannot), so a
// target=_top link in such a frame counts; other frames cannot, and their links never count.
// The link is found on the event's composed path, so links inside shadow trees (open ones; closed
// ones hide their inside from the path) count as well. The event is kept, not its state at the
// time: a handler that runs later in the same dispatch may still prevent the default.
constexpr char kWatch[] = R"JS((() => {
  if (window === window.top) {
    let last = null;
    window.__quillomarLinkClicks = Object.freeze({
      note: (href, event) => { last = href === null ? null : {href, event, time: performance.now()}; },
      last: () => last && !last.event.defaultPrevented && performance.now() - last.time < 3000 ? last.href : null,
    });
  }
  const linkOf = (event) => {
    for (const node of event.composedPath()) {
      if (node instanceof Element && node.matches('a[href], area[href]')) return node;
    }
    return null;
  };
  addEventListener('click', (event) => {
    if (!event.isTrusted || event.button !== 0) return;
    let record;
    try { record = window.top.__quillomarLinkClicks; } catch (e) { return; }
    if (!record) return;
    const link = linkOf(event);
    if (!link) { record.note(null); return; }
    const href = typeof link.href === 'string' ? link.href : link.href.baseVal;
    record.note(new URL(href, document.baseURI).href, event);
  }, true);
})();)JS";

}  // namespace

void install_link_click_watch(QWebEnginePage& page) {
  QWebEngineScript script;
  script.setName(QStringLiteral("quillomar-link-clicks"));
  script.setSourceCode(QString::fromUtf8(kWatch));
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(kWorld);
  script.setRunsOnSubFrames(true);
  page.scripts().insert(script);
}

void ask_if_user_clicked(QWebEnginePage& page, const QUrl& target, std::function<void(bool)> done) {
  QPointer<QWebEnginePage> alive(&page);
  page.runJavaScript(QStringLiteral("window.__quillomarLinkClicks ? window.__quillomarLinkClicks.last() : null"),
                     kWorld, [alive, target, done = std::move(done)](const QVariant& href) {
                       if (!alive) return;
                       done(href.typeId() == QMetaType::QString && QUrl(href.toString()) == target);
                     });
}

}  // namespace quillomar::shell::qt
