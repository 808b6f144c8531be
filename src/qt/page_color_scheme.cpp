// SPDX-License-Identifier: MIT
#include "qt/page_color_scheme.h"

#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>

namespace quillomar::shell::qt {
namespace {

constexpr char kToolsProperty[] = "quillomar_color_scheme_tools";

// The front end's document is loaded for the engine to attach it to the page, and nothing else: its
// scripts, style sheets and images are refused, so none of its code runs (it would enable the
// debugger, the network log and the rest). What runs in it is this, before anything else: the one
// message the program sends, through the front end's channel to the engine.
const char kFrontEndChannel[] = R"JS((() => {
  const host = window.DevToolsHost;
  if (!host) return;
  const embed = host.sendMessageToEmbedder.bind(host);
  let id = 0;
  Object.defineProperty(window, 'quillomarEmulateScheme', {value: (scheme) => {
    const command = {id: ++id, method: 'Emulation.setEmulatedMedia',
                     params: {features: [{name: 'prefers-color-scheme', value: scheme}]}};
    embed(JSON.stringify({id: 0, method: 'dispatchProtocolMessage', params: [JSON.stringify(command)]}));
  }});
})();)JS";

class FrontEndDocumentOnly : public QWebEngineUrlRequestInterceptor {
 public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    info.block(info.resourceType() != QWebEngineUrlRequestInfo::ResourceTypeMainFrame);
  }
};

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
  tools_->setVisible(false);
  tools_->setUrlRequestInterceptor(new FrontEndDocumentOnly(tools_));
  QWebEngineScript channel;
  channel.setName(QStringLiteral("quillomar-front-end-channel"));
  channel.setInjectionPoint(QWebEngineScript::DocumentCreation);
  channel.setWorldId(QWebEngineScript::MainWorld);
  channel.setSourceCode(QString::fromUtf8(kFrontEndChannel));
  tools_->scripts().insert(channel);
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
