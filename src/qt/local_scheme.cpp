// SPDX-License-Identifier: MIT
#include "qt/local_scheme.h"

#include <QBuffer>
#include <QMimeDatabase>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace quillomar::shell::qt {

void register_local_scheme(const std::string& scheme) {
  QWebEngineUrlScheme local(QByteArray::fromStdString(scheme));
  // Host syntax gives these addresses a host and a path but no port or user information;
  // requestStarted depends on that host.
  local.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  // Local: pages from the network cannot load or link to it.
  local.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme |
                 QWebEngineUrlScheme::LocalAccessAllowed);
  QWebEngineUrlScheme::registerScheme(local);
}

LocalSchemeHandler::LocalSchemeHandler(std::map<std::string, std::string> pages, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), pages_(std::move(pages)) {}

void LocalSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const QUrl url = job->requestUrl();
  // Any host but localhost ends like an unknown path. The lookup is exact, on the decoded path
  // without its query: //localhost/a.html?x=1 looks for "/a.html", so keys need the leading slash.
  auto page = url.host() == "localhost" ? pages_.find(url.path().toStdString()) : pages_.end();
  if (page == pages_.end()) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  // The job owns the buffer because the engine still reads from it after this method has returned.
  auto* body = new QBuffer(job);
  body->setData(QByteArray::fromStdString(page->second));
  const QString mime = QMimeDatabase().mimeTypeForFile(url.path(), QMimeDatabase::MatchExtension).name();
  job->reply(mime.toUtf8(), body);
}

}  // namespace quillomar::shell::qt
