// SPDX-License-Identifier: MIT
// Saves every download of the web engine in the user's download directory.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <map>

class QSystemTrayIcon;
class QWebEngineDownloadRequest;
class QWebEngineProfile;

namespace quillomar::shell::qt {

class UserNotices;

// Accepts each download request of profile: the suggested name made safe and numbered past
// existing files, written as "<name>.part" while it runs and renamed to its name when it is
// complete (the engine itself writes "<name>.part.download" until then); a failed or cancelled
// download leaves no file. Finished and failed downloads are told
// through notices; the tray icon's tooltip shows the progress of running ones.
// Event-loop thread only.
class DownloadManager : public QObject {
  Q_OBJECT
 public:
  DownloadManager(QWebEngineProfile* profile, QObject* app, UserNotices* notices);
  // Cancels running downloads and removes their partial files; no notices. Called at quit.
  void cancel_all();

 private:
  struct Running {
    QString directory;
    QString name;  // the final name; the partial file is name + ".part"
    QPointer<QWebEngineDownloadRequest> request;
  };

  void start(QWebEngineDownloadRequest* request);
  void watch(QWebEngineDownloadRequest* request);
  void finish(QWebEngineDownloadRequest* request);
  void update_tooltip();
  QString partial_path(const Running& download) const;

  QObject* app_;
  UserNotices* notices_;
  // By download id: the engine resumes an interrupted download (a dropped connection) by asking
  // again with a new request of the same id, which keeps its name.
  std::map<quint32, Running> running_;
  QString idle_tooltip_;
  QPointer<QSystemTrayIcon> tray_;
};

}  // namespace quillomar::shell::qt
