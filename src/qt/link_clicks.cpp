// SPDX-License-Identifier: MIT
#include "qt/link_clicks.h"

#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace quillomar::shell::qt {
namespace {

constexpr quint32 kWorld = QWebEngineScript::ApplicationWorld;

// The event is kept, not its state at the time: a handler that runs later in the same dispatch
// may still prevent the default.
constexpr char kWatch[] = R"JS((() => {
  let last = null;
  addEventListener('click', (event) => {
    if (!event.isTrusted || event.button !== 0 || !(event.target instanceof Element)) return;
    const link = event.target.closest('a[href], area[href]');
    if (!link) { last = null; return; }
    const href = typeof link.href === 'string' ? link.href : link.href.baseVal;
    last = {href: new URL(href, document.baseURI).href, event, time: performance.now()};
  }, true);
  window.__quillomarLastLinkClick = () =>
      last && !last.event.defaultPrevented && performance.now() - last.time < 3000 ? last.href : null;
})();)JS";

}  // namespace

void install_link_click_watch(QWebEnginePage& page) {
  QWebEngineScript script;
  script.setName(QStringLiteral("quillomar-link-clicks"));
  script.setSourceCode(QString::fromUtf8(kWatch));
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(kWorld);
  script.setRunsOnSubFrames(false);
  page.scripts().insert(script);
}

void ask_if_user_clicked(QWebEnginePage& page, const QUrl& target, std::function<void(bool)> done) {
  QPointer<QWebEnginePage> alive(&page);
  page.runJavaScript(QStringLiteral("window.__quillomarLastLinkClick ? window.__quillomarLastLinkClick() : null"),
                     kWorld, [alive, target, done = std::move(done)](const QVariant& href) {
                       if (!alive) return;
                       done(href.typeId() == QMetaType::QString && QUrl(href.toString()) == target);
                     });
}

}  // namespace quillomar::shell::qt
