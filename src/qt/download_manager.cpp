// SPDX-License-Identifier: MIT
#include "qt/download_manager.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMetaEnum>
#include <QMimeDatabase>
#include <QSystemTrayIcon>
#include <QUrl>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <string>
#include <vector>

#include "documents/user_activation.h"
#include "downloads/download_directory.h"
#include "downloads/download_files.h"
#include "downloads/download_name.h"
#include "downloads/download_opening.h"
#include "downloads/download_parts.h"
#include "qt/document_watch.h"
#include "qt/download_question.h"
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

// Whichever of the two holds the bytes received so far.
QString kept_partial_file(const QString& partial) {
  return QFile::exists(partial) ? partial : partial + engine_ending();
}

bool resumable(const QWebEngineDownloadRequest& request) {
  return request.state() == QWebEngineDownloadRequest::DownloadInterrupted && !request.isFinished();
}

NoticeAction show_in_folder(const QString& directory) {
  return {QStringLiteral("show-in-folder"), QObject::tr("Show in folder"),
          [directory] { QDesktopServices::openUrl(QUrl::fromLocalFile(directory)); }};
}

// Every type the MIME database gives the file, by its name and by its content, with their aliases
// and ancestors: an opener may go by either.
std::vector<std::string> mime_types_of(const QString& path) {
  const QMimeDatabase database;
  QStringList names;
  auto add = [&names](const QMimeType& type) {
    if (!type.isValid()) return;
    names << type.name() << type.aliases() << type.allAncestors();
  };
  for (const QMimeType& type : database.mimeTypesForFileName(QFileInfo(path).fileName())) add(type);
  add(database.mimeTypeForFile(path, QMimeDatabase::MatchContent));
  add(database.mimeTypeForFile(path));
  std::vector<std::string> types;
  for (const QString& name : names) types.push_back(name.toStdString());
  return types;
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

DownloadManager::DownloadManager(QWebEngineProfile* profile, const config::Context& context, QObject* app,
                                 UserNotices* notices)
    : QObject(app), context_(context), app_(app), notices_(notices), questions_(new DownloadQuestions(this)) {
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
  if (auto again = restarting_.find(request->url()); again != restarting_.end()) {
    Running download = again->second;
    restarting_.erase(again);
    download.request = request;
    request->setDownloadDirectory(download.directory);
    request->setDownloadFileName(download.name + partial_ending());
    running_[request->id()] = download;
    watch(request);
    return;
  }
  if (!questions_->take_allowed(request->url()) && !may_start(*request)) {
    questions_->ask(request->page(), request->suggestedFileName(), request->url());
    request->cancel();
    return;
  }
  const std::string directory = downloads::download_directory(base::xdg::Environment::of_process());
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
  Running download{QString::fromStdString(directory), QString::fromStdString(name), request, request->url(),
                   request->page()};
  request->setDownloadDirectory(download.directory);
  request->setDownloadFileName(download.name + partial_ending());
  running_[request->id()] = download;
  watch(request);
}

// Right after a press of the user in a platform document the download is the user's; anything
// else (a frame of another site, a script on its own, another site's page) is asked about first.
// Requests without a page come from the engine itself.
bool DownloadManager::may_start(const QWebEngineDownloadRequest& request) const {
  const QWebEnginePage* page = request.page();
  if (!page) return true;
  DocumentWatch* documents = DocumentWatch::of(page);
  return documents && documents::decide_download(documents->record(), documents::Clock::now()) ==
                          documents::DownloadStart::kSave;
}

void DownloadManager::follow(QWebEngineDownloadRequest* request) {
  connect(request, &QWebEngineDownloadRequest::stateChanged, this, [this, request] { finish(request); });
  connect(request, &QWebEngineDownloadRequest::receivedBytesChanged, this, [this, request] {
    if (auto it = running_.find(request->id()); it != running_.end() && it->second.request == request) {
      downloads::link_received_part(partial_path(it->second).toStdString());
    }
    update_tooltip();
  });
  connect(request, &QWebEngineDownloadRequest::totalBytesChanged, this, &DownloadManager::update_tooltip);
}

void DownloadManager::watch(QWebEngineDownloadRequest* request) {
  follow(request);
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
    downloads::keep_broken_part(partial.toStdString());
    tell_broken(download, failure_reason(*request));
    return;
  }
  downloads::drop_second_link(partial.toStdString());
  auto moved = downloads::move_into_place(partial.toStdString(), download.directory.toStdString(),
                                          download.name.toStdString());
  if (!moved) {
    // The bytes are all there: they stay under the partial file's name.
    UserNotice notice = failure_notice(download.name, QString::fromStdString(moved.error().description));
    notice.body += tr("; the file is kept as %1.").arg(partial);
    notice.actions = {show_in_folder(download.directory)};
    notices_->tell(std::move(notice));
    return;
  }
  tell_complete(QString::fromStdString(moved.value()), download.directory);
}

void DownloadManager::tell_broken(const Running& download, const QString& reason) {
  const QString kept = kept_partial_file(partial_path(download));
  UserNotice notice = failure_notice(download.name, reason);
  if (QFile::exists(kept)) notice.body += tr("; the part received is kept as %1.").arg(kept);
  notice.actions = {{QStringLiteral("retry"), tr("Retry"), [this, download] { retry(download); }},
                    show_in_folder(download.directory)};
  notices_->tell(std::move(notice));
}

// The engine continues a broken download from its partial file where it still can; otherwise it
// is asked again from its address and writes to the same partial file.
void DownloadManager::retry(const Running& download) {
  QWebEngineDownloadRequest* request = download.request;
  if (request && running_.count(request->id())) return;  // already running again
  if (request && resumable(*request)) {
    downloads::return_part_to_engine(partial_path(download).toStdString());
    running_[request->id()] = download;
    follow(request);
    request->resume();
    update_tooltip();
    return;
  }
  if (!download.page) return;  // nothing left to ask; the partial file stays
  downloads::set_part_aside(partial_path(download).toStdString());
  restarting_[download.url] = download;
  download.page->download(download.url);
}

void DownloadManager::tell_complete(const QString& path, const QString& directory) {
  std::vector<NoticeAction> actions;
  // Programs, scripts and desktop entries are never handed to the opener, which would run them.
  if (downloads::may_open_download(mime_types_of(path))) {
    actions.push_back({QStringLiteral("open"), tr("Open file"), [path] { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }});
  }
  actions.push_back(show_in_folder(directory));
  notices_->tell({tr("Download complete"), tr("%1 is saved in %2.").arg(QFileInfo(path).fileName(), directory), false,
                  std::move(actions)});
}

void DownloadManager::cancel_all() {
  auto running = std::move(running_);
  running_.clear();
  for (auto& [id, download] : running) {
    if (download.request) {
      download.request->disconnect(this);
      download.request->cancel();
    }
    downloads::remove_parts(partial_path(download).toStdString());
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
