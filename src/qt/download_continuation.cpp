// SPDX-License-Identifier: MIT
#include "qt/download_continuation.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <cstdio>
#include <utility>

namespace quillomar::shell::qt {

// Asks the server for the bytes a kept part still lacks and joins the answer to what is on disk.
// The constructor sends one GET; the reply's signals then drive on_headers(), which judges the
// answer once and opens file_, on_bytes(), which writes to it, and on_finished(), which compares
// the size on disk with total_. Outcomes are reported through end(), which empties done_, so
// on_finished() takes an empty done_ to mean that the matter is settled.
DownloadContinuation::DownloadContinuation(QNetworkAccessManager* network, const QString& user_agent,
                                           downloads::UnfinishedDownload download, Done done, QObject* parent)
    : QObject(parent),
      download_(std::move(download)),
      part_(downloads::kept_part_path(download_)),
      done_(std::move(done)) {
  // A try file an earlier run left is no name anybody writes any more.
  part_.release_try_file();
  QNetworkRequest request(QUrl(QString::fromStdString(download_.url)));
  request.setRawHeader("Range", QByteArray::fromStdString(downloads::range_request(part_.kept_bytes())));
  // Ranges count the bytes of the file itself, not of a compressed form of it.
  request.setRawHeader("Accept-Encoding", "identity");
  if (!user_agent.isEmpty()) request.setHeader(QNetworkRequest::UserAgentHeader, user_agent);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  reply_ = network->get(request);
  connect(reply_, &QNetworkReply::metaDataChanged, this, &DownloadContinuation::on_headers);
  connect(reply_, &QNetworkReply::readyRead, this, &DownloadContinuation::on_bytes);
  connect(reply_, &QNetworkReply::finished, this, &DownloadContinuation::on_finished);
}

DownloadContinuation::~DownloadContinuation() { stop(); }

// When the answer is a whole new file, file_ is the new try, so the count begins again from its
// first bytes; when appending, the size of file_ already includes the kept bytes.
qint64 DownloadContinuation::received() const { return file_.isOpen() ? file_.size() : part_.kept_bytes(); }

void DownloadContinuation::on_headers() {
  // Headers can be announced more than once, and on_bytes() and on_finished() call here too;
  // judged_ lets only the first real answer open a file.
  if (judged_ || !reply_) return;
  const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (status == 0 || (status >= 300 && status < 400)) return;  // no answer yet, or a redirect on its way
  judged_ = true;
  const qint64 kept = part_.kept_bytes();
  answer_ = downloads::judge_continuation(status, reply_->rawHeader("Content-Range").toStdString(), kept,
                                          download_.total_bytes);
  const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
  switch (answer_) {
    case downloads::ContinuationAnswer::Append:
      // A partial answer's Content-Length counts only the rest: with 600 bytes kept and a length
      // of 400, total_ is 1000.
      total_ = length.isValid() ? kept + length.toLongLong() : download_.total_bytes;
      file_.setFileName(QString::fromStdString(part_.path()));
      if (!file_.open(QIODevice::WriteOnly | QIODevice::Append)) end(false, file_.errorString());
      return;
    case downloads::ContinuationAnswer::StartOver:
      // Without a length total_ is -1, and on_finished() then skips the size comparison.
      total_ = length.isValid() ? length.toLongLong() : -1;
      part_.release_try_file();
      file_.setFileName(QString::fromStdString(part_.try_file()));
      if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) end(false, file_.errorString());
      return;
    case downloads::ContinuationAnswer::Complete:
      total_ = kept;
      end(true, {});
      return;
    case downloads::ContinuationAnswer::Refused:
      end(false, tr("the server did not send the missing part (HTTP %1)").arg(status));
      return;
  }
}

void DownloadContinuation::on_bytes() {
  if (!judged_) on_headers();
  if (!reply_ || !file_.isOpen()) return;
  const QByteArray bytes = reply_->readAll();
  if (file_.write(bytes) != bytes.size()) {
    end(false, file_.errorString());
    return;
  }
  if (answer_ == downloads::ContinuationAnswer::StartOver) {
    // QFile buffers its writes; the flush puts them in the file before part_, which works by path,
    // looks at it.
    file_.flush();
    part_.keep();
  }
}

void DownloadContinuation::on_finished() {
  if (!done_ || !reply_) return;
  if (!judged_) on_headers();
  // on_headers() may have ended the continuation just now.
  if (!done_) return;
  if (reply_->error() != QNetworkReply::NoError) {
    end(false, reply_->errorString());
    return;
  }
  on_bytes();
  if (!done_) return;
  file_.close();
  // Measured after close(), so buffered bytes count. If 1000 were expected and 990 are held, the
  // transfer counts as broken off.
  const qint64 held = QFile(file_.fileName()).size();
  if (!judged_ || (total_ >= 0 && held != total_)) {
    end(false, tr("the transfer broke off before the end"));
    return;
  }
  if (answer_ == downloads::ContinuationAnswer::StartOver) {
    // The whole file: it takes the kept part's place, as a complete download does.
    if (std::rename(part_.try_file().c_str(), part_.path().c_str()) != 0) {
      end(false, tr("the file could not be put in place"));
      return;
    }
  }
  part_.complete();
  end(true, {});
}

void DownloadContinuation::end(bool completed, const QString& reason) {
  // Taken out first because stop() clears done_. It is called last, when the reply and the file
  // are already released.
  Done done = std::exchange(done_, {});
  stop();
  if (done) done(completed, reason);
}

void DownloadContinuation::stop() {
  done_ = {};
  if (reply_) {
    // abort() emits finished, which would lead back into on_finished() if the reply were still
    // connected.
    reply_->disconnect(this);
    reply_->abort();
    reply_->deleteLater();
    reply_ = nullptr;
  }
  if (file_.isOpen()) file_.close();
  // A new try that broke off: the larger of its bytes and the kept ones stays.
  if (answer_ == downloads::ContinuationAnswer::StartOver) part_.keep();
}

}  // namespace quillomar::shell::qt
