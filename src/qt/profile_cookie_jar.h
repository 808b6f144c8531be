// SPDX-License-Identifier: MIT
// The web profile's cookies for the program's own requests.
#pragma once

#include <QNetworkCookieJar>

class QWebEngineProfile;

namespace quillomar::shell::qt {

// A cookie jar that follows the profile's cookie store: every cookie the store holds or gets, less
// those it removes, so that a request the program makes itself (the continuation of a download)
// carries the cookies the web engine would send for its address. Cookies that answers to the
// program's requests set stay in this jar. The store loads asynchronously: cookies arrive on the
// event loop shortly after the jar is made. Event-loop thread only.
class ProfileCookieJar : public QNetworkCookieJar {
 public:
  ProfileCookieJar(QWebEngineProfile* profile, QObject* parent);
};

}  // namespace quillomar::shell::qt
