// SPDX-License-Identifier: MIT
// Continuing a kept part at a later start: the web engine remembers no download of an earlier
// run, so the program asks for the missing bytes itself.
#pragma once

#include <QFile>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

#include "downloads/continuation.h"
#include "downloads/kept_part.h"
#include "downloads/unfinished_downloads.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace quillomar::shell::qt {

// One continuation: a GET of the download's address with a Range header for the bytes after the
// kept part, through network (whose jar holds the profile's cookies), redirects followed only
// where they stay as safe. The answer is judged by downloads::judge_continuation: the rest is
// appended to the kept part; a whole file is written as a new try beside it, which takes the kept
// part's place only once it holds more (downloads::KeptPart); anything else leaves the kept part
// as it is. done(completed, reason) comes once, on the event loop, with the whole file at the kept
// part's path when completed. Destroying the object aborts the request (the bytes received stay).
// Event-loop thread only.
class DownloadContinuation : public QObject {
  Q_OBJECT
 public:
  using Done = std::function<void(bool completed, const QString& reason)>;
  DownloadContinuation(QNetworkAccessManager* network, const QString& user_agent,
                       downloads::UnfinishedDownload download, Done done, QObject* parent);
  ~DownloadContinuation() override;
  const downloads::UnfinishedDownload& download() const { return download_; }
  // Bytes held so far (the kept ones included) and the whole size; -1 when not known yet.
  qint64 received() const;
  qint64 total() const { return total_; }
  // Stops the request without calling done; the bytes received stay.
  void stop();

 private:
  void on_headers();
  void on_bytes();
  void on_finished();
  void end(bool completed, const QString& reason);

  downloads::UnfinishedDownload download_;
  downloads::KeptPart part_;
  Done done_;
  QPointer<QNetworkReply> reply_;
  QFile file_;
  downloads::ContinuationAnswer answer_ = downloads::ContinuationAnswer::Refused;
  bool judged_ = false;
  qint64 total_ = -1;
};

}  // namespace quillomar::shell::qt
