// SPDX-License-Identifier: MIT
#include "qt/load_failures.h"

#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>

#include "qt/qt_app.h"

namespace quillomar::shell::qt {
namespace {

// The engine's codes for a load that was stopped on purpose (a new navigation, the user) and for
// a timeout in the engine's own domain.
constexpr int kAborted = -3;
constexpr int kTimedOut = -7;

// A failure that trying again later may mend: the connection, the name lookup, the HTTP exchange
// itself, or a server that answered with a 5xx status. Certificate errors and the platform's
// ordinary answers (4xx included) are left alone.
bool is_network_or_server_error(const QWebEngineLoadingInfo& info) {
  if (info.status() != QWebEngineLoadingInfo::LoadFailedStatus || info.errorCode() == kAborted) return false;
  switch (info.errorDomain()) {
    case QWebEngineLoadingInfo::ConnectionErrorDomain:
    case QWebEngineLoadingInfo::DnsErrorDomain:
    case QWebEngineLoadingInfo::HttpErrorDomain:
      return true;
    case QWebEngineLoadingInfo::HttpStatusCodeDomain:
      return info.errorCode() >= 500 && info.errorCode() <= 599;
    case QWebEngineLoadingInfo::InternalErrorDomain:
      return info.errorCode() == kTimedOut;
    default:
      return false;
  }
}

}  // namespace

void report_load_failures(QtApp* app, QWebEnginePage* page, const std::string& label) {
  QObject::connect(page, &QWebEnginePage::loadingChanged, app, [app, label](const QWebEngineLoadingInfo& info) {
    if (!is_network_or_server_error(info)) return;
    QtWindow window(app, label);
    report_load_failure(app->builder(), window, info.url().toString(QUrl::FullyEncoded).toStdString());
  });
}

}  // namespace quillomar::shell::qt
