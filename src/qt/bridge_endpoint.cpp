// SPDX-License-Identifier: MIT
#include "qt/bridge_endpoint.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <algorithm>

#include "base/json.h"
#include "bridge/bridge_script.h"
#include "permissions/permission_policy.h"
#include "documents/user_activation.h"
#include "qt/clipboard_text.h"
#include "qt/document_watch.h"
#include "qt/gui_thread.h"
#include "qt/page_address.h"
#include "qt/qt_app.h"

namespace quillomar::shell::qt {
namespace {

// These names are shared by the injected script and the web channel, which finds methods and
// signals by name. Renaming call, opened, answered or a clipboard method of BridgeEndpoint means
// changing it here too.
constexpr bridge::BridgeChannel kChannel{"quillomar_bridge", "call",           "answered",       "opened",
                                 "delivered",        "read_clipboard", "write_clipboard"};
constexpr char kClipboardRefused[] = "The clipboard is available to the platform's pages only";
constexpr char kClipboardWithoutPress[] =
    "The clipboard is available only right after a click or key press in the page, in a focused window";
constexpr char kClipboardUnread[] = "The clipboard's owner did not hand over its text";

}  // namespace

// As a child of the page, the endpoint goes when the page does, so page_ needs no check in its
// methods.
BridgeEndpoint::BridgeEndpoint(QtApp* app, commands::PageBridge& bridge, QWebEnginePage* page, std::string window_label)
    : QObject(page), app_(app), bridge_(bridge), page_(page), window_label_(std::move(window_label)) {}

// Hands the page's call to bridge_ and emits the outcome as answered with the same id, by which
// the page can match it. The part of id before the first colon names the document: "d7:12" gives
// "d7".
void BridgeEndpoint::call(const QString& key, const QString& id, const QString& command,
                          const QString& arguments_json) {
  commands::PageCall call{key.toStdString(), command.toStdString(), arguments_json.toStdString(), page_addresses(*page_),
                commands::CallSource{window_label_, window_label_, id.section(':', 0, 0).toStdString()}};
  // The page may be gone by the time the answer comes. The lambda therefore carries its own copy
  // of app_ and tests self only once it runs on the GUI thread.
  QPointer<BridgeEndpoint> self(this);
  bridge_.receive(std::move(call), [app = app_, self, id](bool ok, std::string payload) {
    run_on_gui(app, [self, id, ok, payload = QString::fromStdString(payload)] {
      if (self) emit self->answered(id, ok, payload);
    });
  });
}

void BridgeEndpoint::opened(const QString& key, const QString& document) {
  bridge_.document_opened(key.toStdString(), commands::CallSource{window_label_, window_label_, document.toStdString()},
                          page_addresses(*page_));
}

// Three outcomes: nullopt when bridge_ does not accept the caller, and then the page gets no
// answer at all; a non-empty text is the refusal to send back; an empty text lets the caller go
// on.
std::optional<QString> BridgeEndpoint::clipboard_refusal(const QString& key, const QString& id) {
  const commands::CallSource source{window_label_, window_label_, id.section(':', 0, 0).toStdString()};
  const auto addresses = bridge_.caller_addresses(key.toStdString(), source, page_addresses(*page_));
  if (!addresses) return std::nullopt;
  // Each address has to pass, not just one. The test for an empty list is needed because all_of is
  // true when there is nothing to check.
  const bool platform = !addresses->empty() && std::all_of(addresses->begin(), addresses->end(), [this](const auto& address) {
    return permissions::is_application_or_platform_page(address, bridge_.context());
  });
  if (!platform) return QString::fromLatin1(kClipboardRefused);
  const DocumentWatch* documents = DocumentWatch::of(page_);
  // A page without a watch is refused like one without a recent press.
  if (!documents ||
      !documents::may_use_clipboard(documents->record(), documents->window_state(), documents::Clock::now())) {
    return QString::fromLatin1(kClipboardWithoutPress);
  }
  return QString();
}

void BridgeEndpoint::read_clipboard(const QString& key, const QString& id) {
  const auto refusal = clipboard_refusal(key, id);
  if (!refusal) return;
  if (!refusal->isEmpty()) {
    emit answered(id, false, *refusal);
    return;
  }
  // The text arrives in a callback, so the answer is emitted from there, under the id captured by
  // value.
  read_clipboard_text(this, [this, id](const std::optional<QString>& text) {
    if (!text) {
      emit answered(id, false, QString::fromLatin1(kClipboardUnread));
      return;
    }
    // A successful payload is JSON, so the text goes out as a quoted string; refusals are sent as
    // plain text.
    emit answered(id, true, QString::fromStdString(json::quote(text->toStdString())));
  });
}

// The refusal check comes before the clipboard is touched, so a refused call leaves its contents
// as they were.
void BridgeEndpoint::write_clipboard(const QString& key, const QString& id, const QString& text) {
  const auto refusal = clipboard_refusal(key, id);
  if (!refusal) return;
  if (!refusal->isEmpty()) {
    emit answered(id, false, *refusal);
    return;
  }
  QGuiApplication::clipboard()->setText(text);
  // There is no value to return, but the payload must still be JSON.
  emit answered(id, true, QStringLiteral("null"));
}

// Channel and endpoint are both children of page and need no other owner. bridge is held by
// reference, in the endpoint and in the connection below, so it must outlive the page.
void install_page_bridge(QtApp* app, commands::PageBridge& bridge, QWebEnginePage* page, const std::string& window_label) {
  auto* channel = new QWebChannel(page);
  channel->registerObject(QString::fromUtf8(kChannel.object.data(), kChannel.object.size()),
                          new BridgeEndpoint(app, bridge, page, window_label));
  page->setWebChannel(channel, QWebEngineScript::MainWorld);
  // The label is copied into the lambda, since the parameter is only a reference and the renderer
  // may end long after this call.
  QObject::connect(page, &QWebEnginePage::renderProcessTerminated, page,
                   [&bridge, window_label] { bridge.webview_closed(window_label); });

  QWebEngineScript script;
  script.setName("quillomar-bridge");
  // At document creation the script runs before the page's own scripts, so they find the bridge in
  // place.
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(false);
  // The bridge's key is written into the script's source; the endpoint's methods receive a key
  // with each call and pass it to bridge_ to be checked.
  script.setSourceCode(QString::fromStdString(bridge::bridge_script(bridge.key().text(), kChannel)));
  page->scripts().insert(script);
}

}  // namespace quillomar::shell::qt
