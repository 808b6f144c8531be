// SPDX-License-Identifier: MIT
#include "qt/page_address.h"

namespace quillomar::shell::qt {

std::string page_address(const QUrl& url) {
  if (!url.isValid()) return {};
  QUrl parts;
  parts.setScheme(url.scheme());
  if (url.authority().isEmpty()) {
    // about:blank and the like: no host to look at.
    return url.toString(QUrl::FullyEncoded | QUrl::RemoveUserInfo).toStdString();
  }
  const QString host = url.host(QUrl::EncodeUnicode);
  if (host.isEmpty()) return {};
  parts.setHost(host);
  parts.setPort(url.port());
  parts.setPath(url.path(QUrl::FullyEncoded), QUrl::StrictMode);
  if (url.hasQuery()) parts.setQuery(url.query(QUrl::FullyEncoded), QUrl::StrictMode);
  if (url.hasFragment()) parts.setFragment(url.fragment(QUrl::FullyEncoded), QUrl::StrictMode);
  return parts.toString(QUrl::FullyEncoded).toStdString();
}

}  // namespace quillomar::shell::qt
