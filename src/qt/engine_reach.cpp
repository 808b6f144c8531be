// SPDX-License-Identifier: MIT
#include "qt/engine_reach.h"

#include <QPointer>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <memory>

namespace quillomar::shell::qt {
namespace {

// The engine's codes for a proxy that could not be used: the tunnel refused, authentication asked
// or unsupported, a SOCKS proxy that failed, no connection to the proxy, a proxy
// auto-configuration that must be used and cannot, a proxy's certificate that is not valid.
bool is_proxy_failure(int code) {
  switch (code) {
    case -111:  // ERR_TUNNEL_CONNECTION_FAILED
    case -115:  // ERR_PROXY_AUTH_UNSUPPORTED
    case -120:  // ERR_SOCKS_CONNECTION_FAILED
    case -121:  // ERR_SOCKS_CONNECTION_HOST_UNREACHABLE
    case -127:  // ERR_PROXY_AUTH_REQUESTED
    case -130:  // ERR_PROXY_CONNECTION_FAILED
    case -131:  // ERR_MANDATORY_PROXY_CONFIGURATION_FAILED
    case -136:  // ERR_PROXY_CERTIFICATE_INVALID
      return true;
    default:
      return false;
  }
}

EngineReach reach_of(const QWebEngineLoadingInfo& info) {
  if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus) return EngineReach::Answered;
  switch (info.errorDomain()) {
    // The platform's server answered: with a status of its own, or over TLS the engine refused.
    case QWebEngineLoadingInfo::HttpStatusCodeDomain:
    case QWebEngineLoadingInfo::CertificateErrorDomain:
      return EngineReach::Answered;
    case QWebEngineLoadingInfo::ConnectionErrorDomain:
    case QWebEngineLoadingInfo::HttpErrorDomain:
      return is_proxy_failure(info.errorCode()) ? EngineReach::ProxyFailed : EngineReach::NotReached;
    default:
      return EngineReach::NotReached;
  }
}

// Only the document's own request leaves the page.
class DocumentOnly : public QWebEngineUrlRequestInterceptor {
 public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    if (info.resourceType() != QWebEngineUrlRequestInfo::ResourceTypeMainFrame) info.block(true);
  }
};

}  // namespace

void check_engine_reaches(QWebEngineProfile* profile, const QUrl& url, std::chrono::milliseconds limit,
                          std::function<void(Result<EngineReach>)> done) {
  if (!profile) return done(Error{"the web engine has not started"});
  auto* page = new QWebEnginePage(profile, profile);
  QWebEngineSettings* settings = page->settings();
  settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
  settings->setAttribute(QWebEngineSettings::AutoLoadImages, false);
  settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  page->setUrlRequestInterceptor(new DocumentOnly(page));
  page->setAudioMuted(true);
  // Whichever comes first, the load's end or the limit, is the only one told.
  auto settle = [page, done = std::move(done), settled = std::make_shared<bool>(false)](EngineReach reach) {
    if (std::exchange(*settled, true)) return;
    page->deleteLater();
    done(reach);
  };
  QObject::connect(page, &QWebEnginePage::loadingChanged, page, [settle](const QWebEngineLoadingInfo& info) {
    if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) return;
    settle(reach_of(info));
  });
  QTimer::singleShot(limit, page, [settle] { settle(EngineReach::NotReached); });
  QUrl address = url;
  address.setFragment(QStringLiteral("reachability"));
  page->load(address);
}

}  // namespace quillomar::shell::qt
