// SPDX-License-Identifier: MIT
#include "qt/profile_cookie_jar.h"

#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

namespace quillomar::shell::qt {

// Mirrors the profile's cookie store into this jar, through one handler for additions and one for
// removals.
ProfileCookieJar::ProfileCookieJar(QWebEngineProfile* profile, QObject* parent) : QNetworkCookieJar(parent) {
  QWebEngineCookieStore* store = profile->cookieStore();
  connect(store, &QWebEngineCookieStore::cookieAdded, this, [this](const QNetworkCookie& cookie) {
    if (!updateCookie(cookie)) insertCookie(cookie);
  });
  connect(store, &QWebEngineCookieStore::cookieRemoved, this,
          [this](const QNetworkCookie& cookie) { deleteCookie(cookie); });
  // Comes after the connects, since the stored cookies are reported through cookieAdded too.
  store->loadAllCookies();
}

}  // namespace quillomar::shell::qt
