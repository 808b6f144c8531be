// SPDX-License-Identifier: MIT
#include "qt/page_color_scheme.h"

#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace quillomar::shell::qt {
namespace {

constexpr char kToolsProperty[] = "quillomar_color_scheme_tools";

// Runs in the hidden front end before its own scripts: its messages to the engine's protocol are
// dropped (its other messages, to the embedder, pass), and the program's one message goes through
// window.quillomarEmulateScheme.
const char kFrontEndGuard[] = R"JS((() => {
  const host = window.DevToolsHost;
  if (!host) return;
  const embed = host.sendMessageToEmbedder.bind(host);
  let id = 1000000;
  host.sendMessageToEmbedder = (message) => {
    let method = '';
    try { method = JSON.parse(message).method; } catch (e) { return; }
    if (method !== 'dispatchProtocolMessage') embed(message);
  };
  Object.defineProperty(window, 'quillomarEmulateScheme', {value: (scheme) => {
    const command = {id: ++id, method: 'Emulation.setEmulatedMedia',
                     params: {features: [{name: 'prefers-color-scheme', value: scheme}]}};
    embed(JSON.stringify({id: 0, method: 'dispatchProtocolMessage', params: [JSON.stringify(command)]}));
  }});
})();)JS";

}  // namespace

PageColorScheme::PageColorScheme(QWebEnginePage* page, appearance::ColorScheme engine_scheme)
    : QObject(page), page_(page), engine_scheme_(engine_scheme), wanted_(engine_scheme) {}

void PageColorScheme::apply(appearance::ColorScheme scheme) {
  wanted_ = scheme;
  // Developer tools of the user's took the page: this front end is no longer attached.
  if (tools_ && page_->devToolsPage() != tools_) {
    delete tools_.data();
    ready_ = false;
  }
  if (!tools_) {
    if (scheme == engine_scheme_ || page_->devToolsPage()) return;
    attach();
    return;
  }
  if (ready_) send();
}

void PageColorScheme::attach() {
  tools_ = new QWebEnginePage(page_->profile(), this);
  tools_->setProperty(kToolsProperty, true);
  QWebEngineScript guard;
  guard.setName(QStringLiteral("quillomar-front-end-guard"));
  guard.setInjectionPoint(QWebEngineScript::DocumentCreation);
  guard.setWorldId(QWebEngineScript::MainWorld);
  guard.setSourceCode(QString::fromUtf8(kFrontEndGuard));
  tools_->scripts().insert(guard);
  // The engine attaches the front end to the page once its document has loaded.
  connect(tools_, &QWebEnginePage::loadFinished, this, [this](bool) {
    ready_ = true;
    send();
  });
  page_->setDevToolsPage(tools_);
}

void PageColorScheme::send() {
  const char* value = wanted_ == appearance::ColorScheme::Dark ? "'dark'" : "'light'";
  tools_->runJavaScript(QStringLiteral("window.quillomarEmulateScheme && window.quillomarEmulateScheme(%1)")
                            .arg(QLatin1String(value)));
}

bool is_color_scheme_tools(const QWebEnginePage* page) { return page && page->property(kToolsProperty).toBool(); }

}  // namespace quillomar::shell::qt
