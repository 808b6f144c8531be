// SPDX-License-Identifier: MIT
#include "qt/engine_reach.h"

#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <utility>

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

EngineReachCheck::EngineReachCheck(QWebEngineProfile* profile) : QObject(profile), profile_(profile) {}

void EngineReachCheck::check(const QUrl& url, std::chrono::milliseconds limit,
                             std::function<void(Result<EngineReach>)> done) {
  QUrl address = url;
  address.setFragment(QStringLiteral("reachability"));
  if (!address_.isEmpty()) {
    if (address_ == address) return waiting_.push_back(std::move(done));
    settle(EngineReach::NotReached);  // an earlier question for another address gives way
  }
  if (!page_) {
    page_ = new QWebEnginePage(profile_, this);
    QWebEngineSettings* settings = page_->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebEngineSettings::AutoLoadImages, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    page_->setUrlRequestInterceptor(new DocumentOnly(page_));
    page_->setAudioMuted(true);
    connect(page_, &QWebEnginePage::loadingChanged, this, &EngineReachCheck::loading_changed);
  }
  waiting_.push_back(std::move(done));
  address_ = address;
  const int generation = ++generation_;
  QTimer::singleShot(limit, this, [this, generation] {
    if (generation == generation_) settle(EngineReach::NotReached);
  });
  // The same address again is loaded afresh from the network, never from the cache or as a move
  // within the document.
  if (page_->url() == address) {
    page_->triggerAction(QWebEnginePage::ReloadAndBypassCache);
  } else {
    page_->load(address);
  }
}

void EngineReachCheck::loading_changed(const QWebEngineLoadingInfo& info) {
  if (address_.isEmpty() || info.status() == QWebEngineLoadingInfo::LoadStartedStatus) return;
  // A load stopped because a newer one began is no answer.
  if (info.status() == QWebEngineLoadingInfo::LoadStoppedStatus) return;
  settle(reach_of(info));
}

void EngineReachCheck::settle(EngineReach reach) {
  if (address_.isEmpty()) return;
  address_.clear();
  ++generation_;
  if (page_) page_->triggerAction(QWebEnginePage::Stop);
  for (auto& done : std::exchange(waiting_, {})) done(reach);
}

}  // namespace quillomar::shell::qt
