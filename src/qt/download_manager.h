// SPDX-License-Identifier: MIT
// Saves every download of the web engine in the user's download directory.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <map>
#include <vector>

#include "config/context.h"
#include "downloads/kept_part.h"
#include "downloads/unfinished_downloads.h"
#include "downloads/unfinished_ledger.h"

class QNetworkAccessManager;
class QSystemTrayIcon;
class QWebEngineDownloadRequest;
class QWebEnginePage;
class QWebEngineProfile;

namespace quillomar::shell::qt {

class DownloadContinuation;
class DownloadQuestions;
class UserNotices;

// Accepts each download request of profile that the page's document record lets start at once
// (documents::decide_download: right after a press of the user in a platform document), or that
// the user allowed when asked (DownloadQuestions): the suggested name made safe and numbered past
// existing files, its bytes kept as "<name>.part" (downloads::KeptPart) and the file renamed to its
// name when it is complete. Other requests are refused. Nothing received is thrown away: a broken
// download keeps its part and its notice offers Retry; a quit keeps the parts of unfinished
// downloads and records them, and the next start offers to continue or remove each; a complete
// one that cannot take its name stays as its partial file, and its notice says where.
// "Open" is offered only for files that an opener shows rather than runs. The tray icon's
// tooltip shows the progress of running downloads. Event-loop thread only.
class DownloadManager : public QObject {
  Q_OBJECT
 public:
  // context outlives the manager.
  DownloadManager(QWebEngineProfile* profile, const config::Context& context, QObject* app, UserNotices* notices);
  // Offers to continue or remove each download that the last run left unfinished (one notice
  // each). Called once, when the program's tray icon exists (its balloon stands in for a missing
  // notification service).
  void offer_unfinished();
  // At quit, before the engine ends: stops the running downloads with their bytes kept; no
  // notices, no more changes.
  void stop_for_quit();
  // At quit, once the engine is gone: leaves each unfinished download as its kept part alone and
  // records them for the next start. Blocks for the record's write.
  void save_unfinished();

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
  downloads::KeptPart kept_part(const Running& download) const;
  void offer(const downloads::UnfinishedDownload& download);
  void continue_download(const downloads::UnfinishedDownload& download);
  void remove_unfinished(const downloads::UnfinishedDownload& download);
  void end_continuation(const downloads::UnfinishedDownload& download, bool completed, const QString& reason);

  const config::Context& context_;
  QObject* app_;
  UserNotices* notices_;
  DownloadQuestions* questions_;
  // By download id: the engine resumes an interrupted download (a dropped connection) by asking
  // again with a new request of the same id, which keeps its name.
  std::map<quint32, Running> running_;
  // Broken downloads started again from their address, by that address: they keep their name.
  std::map<QUrl, Running> restarting_;
  downloads::UnfinishedLedger unfinished_;
  // Downloads of an earlier run being continued, by their kept part's path.
  std::map<std::string, QPointer<DownloadContinuation>> continuing_;
  QWebEngineProfile* profile_;
  QNetworkAccessManager* network_ = nullptr;  // made for the first continuation
  bool quitting_ = false;
  QString idle_tooltip_;
  QPointer<QSystemTrayIcon> tray_;
};

}  // namespace quillomar::shell::qt
