// SPDX-License-Identifier: MIT
// Saves every download of the web engine in the user's download directory.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <map>

#include "config/context.h"

class QSystemTrayIcon;
class QWebEngineDownloadRequest;
class QWebEnginePage;
class QWebEngineProfile;

namespace quillomar::shell::qt {

class DownloadQuestions;
class UserNotices;

// Accepts each download request of profile that the page's document record lets start at once
// (documents::decide_download: right after a press of the user in a platform document), or that
// the user allowed when asked (DownloadQuestions): the suggested name made safe and numbered past existing
// files, written as "<name>.part" while it runs and renamed to its name when it is complete (the
// engine itself writes "<name>.part.download" until then, and "<name>.part.kept" is a second link to
// that file while bytes come in). Other requests are refused. Nothing
// received is thrown away: a broken download keeps its partial file and its notice offers Retry;
// a complete one that cannot take its name stays as its partial file, and its notice says where.
// "Open" is offered only for files that an opener shows rather than runs. The tray icon's
// tooltip shows the progress of running downloads. Event-loop thread only.
class DownloadManager : public QObject {
  Q_OBJECT
 public:
  // context outlives the manager.
  DownloadManager(QWebEngineProfile* profile, const config::Context& context, QObject* app, UserNotices* notices);
  // Cancels running downloads and removes their partial files; no notices. Called at quit.
  void cancel_all();

 private:
  struct Running {
    QString directory;
    QString name;  // the final name; the partial file is name + ".part"
    QPointer<QWebEngineDownloadRequest> request;
    QUrl url;
    QPointer<QWebEnginePage> page;  // the page it came from, which asks again for a retry
  };

  void start(QWebEngineDownloadRequest* request);
  bool may_start(const QWebEngineDownloadRequest& request) const;
  void follow(QWebEngineDownloadRequest* request);
  void watch(QWebEngineDownloadRequest* request);
  void finish(QWebEngineDownloadRequest* request);
  void tell_broken(const Running& download, const QString& reason);
  void retry(const Running& download);
  void tell_complete(const QString& path, const QString& directory);
  void update_tooltip();
  QString partial_path(const Running& download) const;

  const config::Context& context_;
  QObject* app_;
  UserNotices* notices_;
  DownloadQuestions* questions_;
  // By download id: the engine resumes an interrupted download (a dropped connection) by asking
  // again with a new request of the same id, which keeps its name.
  std::map<quint32, Running> running_;
  // Broken downloads started again from their address, by that address: they keep their name.
  std::map<QUrl, Running> restarting_;
  QString idle_tooltip_;
  QPointer<QSystemTrayIcon> tray_;
};

}  // namespace quillomar::shell::qt
