// SPDX-License-Identifier: MIT
#include "qt/download_manager.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMetaEnum>
#include <QSystemTrayIcon>
#include <QUrl>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>

#include "downloads/download_directory.h"
#include "downloads/download_files.h"
#include "downloads/download_name.h"
#include "qt/user_notice.h"

namespace quillomar::shell::qt {
namespace {

QString partial_ending() { return QString::fromStdString(std::string(downloads::kPartialEnding)); }
QString engine_ending() { return QString::fromStdString(std::string(downloads::kEnginePartialEnding)); }

QString progress_line(const QString& name, const QWebEngineDownloadRequest& request) {
  const QLocale locale;
  const QString received = locale.formattedDataSize(request.receivedBytes());
  if (request.totalBytes() <= 0) return QObject::tr("Downloading %1: %2").arg(name, received);
  const int percent = int(request.receivedBytes() * 100 / request.totalBytes());
  return QObject::tr("Downloading %1: %2% (%3 of %4)")
      .arg(name)
      .arg(percent)
      .arg(received, locale.formattedDataSize(request.totalBytes()));
}

UserNotice failure_notice(const QString& name, const QString& reason) {
  return {QObject::tr("Download failed"), QObject::tr("%1 could not be saved: %2").arg(name, reason), true, {}};
}

// The partial file and the engine's own file of a running download, which it renames to the
// partial file when the bytes are complete.
void remove_partial_files(const QString& partial) {
  QFile::remove(partial);
  QFile::remove(partial + engine_ending());
}

// The engine's text for a reason that Qt does not name (a server that sends fewer bytes than it
// promised, for one) is "Download canceled by the user", and nobody can cancel a download here: such
// reasons get a text of their own.
QString failure_reason(const QWebEngineDownloadRequest& request) {
  const auto reasons = QMetaEnum::fromType<QWebEngineDownloadRequest::DownloadInterruptReason>();
  const int reason = request.interruptReason();
  if (request.state() == QWebEngineDownloadRequest::DownloadCancelled || reason == QWebEngineDownloadRequest::UserCanceled ||
      reason == QWebEngineDownloadRequest::NoReason || !reasons.valueToKey(reason)) {
    return QObject::tr("the transfer broke off before the end");
  }
  return request.interruptReasonString();
}

}  // namespace

DownloadManager::DownloadManager(QWebEngineProfile* profile, QObject* app, UserNotices* notices)
    : QObject(app), app_(app), notices_(notices) {
  connect(profile, &QWebEngineProfile::downloadRequested, this, &DownloadManager::start);
}

QString DownloadManager::partial_path(const Running& download) const {
  return download.directory + "/" + download.name + partial_ending();
}

void DownloadManager::start(QWebEngineDownloadRequest* request) {
  if (auto known = running_.find(request->id()); known != running_.end()) {
    known->second.request = request;
    request->setDownloadDirectory(known->second.directory);
    request->setDownloadFileName(known->second.name + partial_ending());
    watch(request);
    return;
  }
  const std::string home = QDir::homePath().toStdString();
  const std::string directory = downloads::download_directory(home, qEnvironmentVariable("XDG_CONFIG_HOME").toStdString());
  QString suggested = request->suggestedFileName();
  if (suggested.isEmpty()) suggested = request->downloadFileName();
  const std::string safe = downloads::safe_download_name(suggested.toStdString());
  if (auto made = downloads::make_directories(directory); !made) {
    request->cancel();
    notices_->tell(failure_notice(QString::fromStdString(safe), QString::fromStdString(made.error().description)));
    return;
  }
  const std::string name = downloads::pick_download_name(directory, safe, [this](const std::string& candidate) {
    const QString text = QString::fromStdString(candidate);
    for (const auto& [id, download] : running_) {
      if (download.name == text) return true;
    }
    return false;
  });
  Running download{QString::fromStdString(directory), QString::fromStdString(name), request};
  request->setDownloadDirectory(download.directory);
  request->setDownloadFileName(download.name + partial_ending());
  running_[request->id()] = download;
  watch(request);
}

void DownloadManager::watch(QWebEngineDownloadRequest* request) {
  connect(request, &QWebEngineDownloadRequest::stateChanged, this, [this, request] { finish(request); });
  connect(request, &QWebEngineDownloadRequest::receivedBytesChanged, this, &DownloadManager::update_tooltip);
  connect(request, &QWebEngineDownloadRequest::totalBytesChanged, this, &DownloadManager::update_tooltip);
  request->accept();
  update_tooltip();
}

void DownloadManager::finish(QWebEngineDownloadRequest* request) {
  const auto state = request->state();
  if (state == QWebEngineDownloadRequest::DownloadRequested || state == QWebEngineDownloadRequest::DownloadInProgress) {
    return;
  }
  auto it = running_.find(request->id());
  if (it == running_.end() || it->second.request != request) return;
  const Running download = it->second;
  running_.erase(it);
  request->disconnect(this);
  update_tooltip();
  const QString partial = partial_path(download);
  if (state != QWebEngineDownloadRequest::DownloadCompleted) {
    remove_partial_files(partial);
    notices_->tell(failure_notice(download.name, failure_reason(*request)));
    return;
  }
  auto moved = downloads::move_into_place(partial.toStdString(), download.directory.toStdString(),
                                          download.name.toStdString());
  if (!moved) {
    remove_partial_files(partial);
    notices_->tell(failure_notice(download.name, QString::fromStdString(moved.error().description)));
    return;
  }
  const QString path = QString::fromStdString(moved.value());
  const QString directory = download.directory;
  notices_->tell({tr("Download complete"),
                  tr("%1 is saved in %2.").arg(QFileInfo(path).fileName(), directory),
                  false,
                  {{QStringLiteral("open"), tr("Open file"), [path] { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }},
                   {QStringLiteral("show-in-folder"), tr("Show in folder"),
                    [directory] { QDesktopServices::openUrl(QUrl::fromLocalFile(directory)); }}}});
}

void DownloadManager::cancel_all() {
  auto running = std::move(running_);
  running_.clear();
  for (auto& [id, download] : running) {
    if (download.request) {
      download.request->disconnect(this);
      download.request->cancel();
    }
    remove_partial_files(partial_path(download));
  }
  update_tooltip();
}

void DownloadManager::update_tooltip() {
  if (!tray_) {
    // The program's tray icon, made by the setup step after this manager.
    tray_ = program_tray_icon(app_);
    if (!tray_) return;
    idle_tooltip_ = tray_->toolTip();
  }
  QStringList lines{idle_tooltip_};
  for (const auto& [id, download] : running_) {
    if (download.request) lines << progress_line(download.name, *download.request);
  }
  tray_->setToolTip(lines.join('\n'));
}

}  // namespace quillomar::shell::qt
