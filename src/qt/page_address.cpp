// SPDX-License-Identifier: MIT
#include "qt/page_address.h"

#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <optional>

namespace quillomar::shell::qt {
namespace {

// Splits a QUrl into scheme, host and port and rebuilds the text from those same parts, so the two
// agree on the host. page_addresses applies this split to both the history's current item and the
// page's url.
std::string address_text(const QUrl& url, const QString& host) {
  QUrl parts;
  parts.setScheme(url.scheme());
  parts.setHost(host);
  parts.setPort(url.port());
  // The path comes over already percent-encoded and StrictMode takes it that way, so %2F stays
  // %2F.
  parts.setPath(url.path(QUrl::FullyEncoded), QUrl::StrictMode);
  if (url.hasQuery()) parts.setQuery(url.query(QUrl::FullyEncoded), QUrl::StrictMode);
  if (url.hasFragment()) parts.setFragment(url.fragment(QUrl::FullyEncoded), QUrl::StrictMode);
  return parts.toString(QUrl::FullyEncoded).toStdString();
}

}  // namespace

config::PageAddress page_address(const QUrl& url) {
  if (!url.isValid()) return {};
  const std::string scheme = url.scheme().toStdString();
  if (url.authority().isEmpty()) {
    // about:blank and the like: no host to look at.
    return {scheme, "", std::nullopt, url.toString(QUrl::FullyEncoded | QUrl::RemoveUserInfo).toStdString()};
  }
  const QString host = url.host(QUrl::EncodeUnicode);
  if (host.isEmpty()) return {};
  // The rules write an IPv6 host as an address does, in brackets.
  const std::string host_part = host.contains(':') ? "[" + host.toStdString() + "]" : host.toStdString();
  const std::optional<std::uint16_t> port =
      url.port() < 0 ? std::nullopt : std::optional<std::uint16_t>(static_cast<std::uint16_t>(url.port()));
  return {scheme, host_part, port, address_text(url, host)};
}

std::vector<config::PageAddress> page_addresses(const QWebEnginePage& page) {
  const QWebEngineHistoryItem current = page.history()->currentItem();
  // Without a valid history item the committed address is empty, and it stays in the list beside a
  // non-empty shown one.
  config::PageAddress committed = current.isValid() ? page_address(current.url()) : config::PageAddress();
  config::PageAddress shown = page_address(page.url());
  if (committed == shown) return {committed};
  return {committed, shown};
}

}  // namespace quillomar::shell::qt
