// SPDX-License-Identifier: MIT
#include "qt/download_manager.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMetaEnum>
#include <QMimeDatabase>
#include <QNetworkAccessManager>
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
#include "downloads/kept_part.h"
#include "qt/document_watch.h"
#include "qt/download_continuation.h"
#include "qt/download_question.h"
#include "qt/profile_cookie_jar.h"
#include "qt/program_tray.h"
#include "qt/user_notice.h"

namespace quillomar::shell::qt {
namespace {

// Leads web engine downloads from the request to the file's final name, and tells the user how
// they ended. A new request enters start(), which names it, records it in running_ and the
// unfinished ledger and hands it to watch(); its signals then lead to finish(), which moves the
// file into place or offers a retry. Parts left by an earlier run come in through
// offer_unfinished() and are continued by DownloadContinuation objects held in continuing_. Both
// ways share the ledger, the notices and the tray tooltip. At quit stop_for_quit() comes first,
// and save_unfinished() once the engine is gone.
QString partial_ending() { return QString::fromStdString(std::string(downloads::kPartialEnding)); }

QString progress_text(const QString& name, qint64 received_bytes, qint64 total_bytes) {
  const QLocale locale;
  const QString received = locale.formattedDataSize(received_bytes);
  // Without a known size there is no percentage to show, and this return also keeps the division
  // below from a zero total.
  if (total_bytes <= 0) return QObject::tr("Downloading %1: %2").arg(name, received);
  // Multiplied before dividing, since integer division would otherwise give 0 until the end: 300
  // of 1200 bytes is 30000 / 1200 = 25.
  const int percent = int(received_bytes * 100 / total_bytes);
  return QObject::tr("Downloading %1: %2% (%3 of %4)")
      .arg(name)
      .arg(percent)
      .arg(received, locale.formattedDataSize(total_bytes));
}

QString progress_line(const QString& name, const QWebEngineDownloadRequest& request) {
  return progress_text(name, request.receivedBytes(), request.totalBytes());
}

UserNotice failure_notice(const QString& name, const QString& reason) {
  return {QObject::tr("Download failed"), QObject::tr("%1 could not be saved: %2").arg(name, reason), true, {}};
}

bool resumable(const QWebEngineDownloadRequest& request) {
  // An interrupted download that the engine cannot resume counts as finished, so the state alone
  // does not tell whether resume() is possible.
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
  // A file name can match several types, and all of them are added. The result may hold the same
  // name more than once.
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
  // Kept as an int for valueToKey(), which returns null for a number that the enum does not name.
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
    : QObject(app),
      context_(context),
      app_(app),
      notices_(notices),
      questions_(new DownloadQuestions(this)),
      unfinished_(downloads::unfinished_record_path(base::xdg::Environment::of_process())),
      profile_(profile) {
  connect(profile, &QWebEngineProfile::downloadRequested, this, &DownloadManager::start);
}

QString DownloadManager::partial_path(const Running& download) const {
  // Must give the same path as the directory and file name set on the request in start(): "a.pdf"
  // in /d is written as /d/a.pdf.part. The ledger is also told of a download by this path.
  return download.directory + "/" + download.name + partial_ending();
}

downloads::KeptPart DownloadManager::kept_part(const Running& download) const {
  return downloads::KeptPart(partial_path(download).toStdString());
}

void DownloadManager::start(QWebEngineDownloadRequest* request) {
  // The engine is resuming a download under the same id. The new request takes over the entry and
  // its name, with no question and no new ledger record; from here on finish() ignores the old
  // request.
  if (auto known = running_.find(request->id()); known != running_.end()) {
    known->second.request = request;
    request->setDownloadDirectory(known->second.directory);
    request->setDownloadFileName(known->second.name + partial_ending());
    watch(request);
    return;
  }
  // stop_for_quit() has emptied running_, so a request that comes during the quit ends up here and
  // is refused.
  if (quitting_) {
    request->cancel();
    return;
  }
  // A retry() from the address: the entry is used up here, and the download keeps its earlier name
  // and page. It comes before the permission check, so a retry is not asked about.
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
  // take_allowed() goes first because it uses up the user's permission. After a yes, the page's
  // second request for the same address passes here once.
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
  // A running download's final name is not on disk until finish() moves the file there, so names
  // in running_ are reported as taken. Otherwise two downloads of "a.pdf" at the same time could
  // both write a.pdf.part.
  const std::string name = downloads::pick_download_name(directory, safe, [this](const std::string& candidate) {
    const QString text = QString::fromStdString(candidate);
    for (const auto& [id, download] : running_) {
      if (download.name == text) return true;
    }
    return false;
  });
  Running download{QString::fromStdString(directory), QString::fromStdString(name), request, request->url(),
                   request->page()};
  // The engine takes the directory and the file name only before accept(), which watch() calls.
  request->setDownloadDirectory(download.directory);
  request->setDownloadFileName(download.name + partial_ending());
  running_[request->id()] = download;
  // The ledger entry stays until the download completes or the user removes it; after a break or a
  // quit it is what the next start's offer is made from. An unknown size is recorded as -1.
  unfinished_.started({directory, name, downloads::recorded_address(request->url().toString().toStdString()),
                       request->totalBytes() > 0 ? request->totalBytes() : -1});
  watch(request);
}

// Right after a press of the user in a platform document the download is the user's; anything
// else (a frame of another site, a script on its own, another site's page) is asked about first.
// Requests without a page come from the engine itself.
bool DownloadManager::may_start(const QWebEngineDownloadRequest& request) const {
  const QWebEnginePage* page = request.page();
  if (!page) return true;
  // A page without a document record cannot show a press of the user, so its download is asked
  // about.
  DocumentWatch* documents = DocumentWatch::of(page);
  return documents && documents::decide_download(documents->record(), documents::Clock::now()) ==
                          documents::DownloadStart::kSave;
}

void DownloadManager::follow(QWebEngineDownloadRequest* request) {
  connect(request, &QWebEngineDownloadRequest::stateChanged, this, [this, request] { finish(request); });
  connect(request, &QWebEngineDownloadRequest::receivedBytesChanged, this, [this, request] {
    // After a resume two request objects can share an id; progress of the replaced one must not
    // touch the entry.
    if (auto it = running_.find(request->id()); it != running_.end() && it->second.request == request) {
      kept_part(it->second).keep();
    }
    update_tooltip();
  });
  connect(request, &QWebEngineDownloadRequest::totalBytesChanged, this, [this, request] {
    if (auto it = running_.find(request->id()); it != running_.end()) {
      unfinished_.total_known(partial_path(it->second).toStdString(), request->totalBytes());
    }
    update_tooltip();
  });
}

void DownloadManager::watch(QWebEngineDownloadRequest* request) {
  // Connected before accept(), so that no change of state is missed. retry() calls follow() by
  // itself, because a request that is resumed was accepted before.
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
  // Either the download was already dealt with or a newer request with the same id has replaced
  // this one.
  if (it == running_.end() || it->second.request != request) return;
  // A copy, since erasing the entry would leave a reference dangling.
  const Running download = it->second;
  running_.erase(it);
  // retry() may resume this same object and connects it again through follow(); connections left
  // in place would then fire twice.
  request->disconnect(this);
  update_tooltip();
  const QString partial = partial_path(download);
  downloads::KeptPart part = kept_part(download);
  if (state != QWebEngineDownloadRequest::DownloadCompleted) {
    // The ledger is not told of an end here, so a broken download that is not retried is still on
    // record at quit.
    part.keep();
    tell_broken(download, failure_reason(*request));
    return;
  }
  part.complete();
  // Comes before the move and holds even if the move fails: the bytes are complete, so there is
  // nothing to continue at the next start.
  unfinished_.ended(part.path());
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
  const QString kept = partial_path(download);
  UserNotice notice = failure_notice(download.name, reason);
  // A download that broke before its first byte may have left no file to speak of.
  if (QFile::exists(kept)) notice.body += tr("; the part received is kept as %1.").arg(kept);
  notice.actions = {{QStringLiteral("retry"), tr("Retry"), [this, download] { retry(download); }},
                    show_in_folder(download.directory)};
  notices_->tell(std::move(notice));
}

// The engine continues a broken download from its own file where it still can; otherwise it is
// asked again from its address, and the new try's file takes the kept part's place only once it
// holds more.
void DownloadManager::retry(const Running& download) {
  QWebEngineDownloadRequest* request = download.request;
  // The notice can outlive the state it describes: its button may be pressed during the quit, or
  // when the download is already running again.
  if (quitting_ || (request && running_.count(request->id()))) return;  // already running again
  if (request && resumable(*request)) {
    // Entered before resume(), because start() recognises the engine's new request by finding its
    // id in running_.
    running_[request->id()] = download;
    follow(request);
    request->resume();
    update_tooltip();
    return;
  }
  if (!download.page) return;  // nothing left to ask; the partial file stays
  // The new try writes a file of the engine's own name from its first byte.
  kept_part(download).release_try_file();
  // Must be in place before the page is asked, since start() looks the address up here to give the
  // download its old name.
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

void DownloadManager::offer_unfinished() {
  for (const auto& download : unfinished_.take_offers()) offer(download);
}

void DownloadManager::offer(const downloads::UnfinishedDownload& download) {
  const QString name = QString::fromStdString(download.name);
  const QString path = QString::fromStdString(downloads::kept_part_path(download));
  // The size on disk is what counts; it is 0 if the part has gone missing.
  const qint64 kept = QFileInfo(path).size();
  const QLocale locale;
  const QString held = download.total_bytes > 0
                           ? tr("%1 of %2").arg(locale.formattedDataSize(kept), locale.formattedDataSize(download.total_bytes))
                           : locale.formattedDataSize(kept);
  UserNotice notice{tr("Unfinished download"),
                    tr("%1 was not finished when %2 ended; the part received (%3) is kept as %4.")
                        .arg(name, QString::fromStdString(context_.product_name), held, path),
                    false,
                    {}};
  // Where the download cannot be continued, the notice still offers to remove the part or show its
  // folder.
  if (downloads::may_continue(download)) {
    notice.actions.push_back({QStringLiteral("continue"), tr("Continue"), [this, download] { continue_download(download); }});
  }
  notice.actions.push_back({QStringLiteral("remove"), tr("Remove"), [this, download] { remove_unfinished(download); }});
  notice.actions.push_back(show_in_folder(QString::fromStdString(download.directory)));
  notices_->tell(std::move(notice));
}

void DownloadManager::continue_download(const downloads::UnfinishedDownload& download) {
  const std::string path = downloads::kept_part_path(download);
  // A notice's button can be pressed late or twice: holds() turns away a part that was completed
  // or removed, and continuing_ one that is already being fetched, as two writers would mix their
  // bytes in one file.
  if (quitting_ || !unfinished_.holds(path) || continuing_.count(path)) return;
  if (!network_) {
    network_ = new QNetworkAccessManager(this);
    network_->setCookieJar(new ProfileCookieJar(profile_, network_));
  }
  // The callback comes from the event loop, not from within the constructor, so the entry is there
  // when end_continuation() looks for it.
  continuing_[path] = new DownloadContinuation(
      network_, profile_->httpUserAgent(), download,
      [this, download](bool completed, const QString& reason) { end_continuation(download, completed, reason); }, this);
  update_tooltip();
}

void DownloadManager::end_continuation(const downloads::UnfinishedDownload& download, bool completed,
                                       const QString& reason) {
  const std::string path = downloads::kept_part_path(download);
  if (auto it = continuing_.find(path); it != continuing_.end()) {
    // The continuation is still inside its own end() when it calls here, so it must not be deleted
    // at once.
    if (it->second) it->second->deleteLater();
    // Erased before the notice is shown, or its Retry would be turned away by continue_download().
    continuing_.erase(it);
  }
  update_tooltip();
  // The ledger keeps the entry, so Retry and Remove still find it, and the next start can offer it
  // again.
  if (!completed) {
    UserNotice notice = failure_notice(QString::fromStdString(download.name), reason);
    if (QFile::exists(QString::fromStdString(path))) {
      notice.body += tr("; the part received is kept as %1.").arg(QString::fromStdString(path));
    }
    notice.actions = {{QStringLiteral("retry"), tr("Retry"), [this, download] { continue_download(download); }},
                      {QStringLiteral("remove"), tr("Remove"), [this, download] { remove_unfinished(download); }},
                      show_in_folder(QString::fromStdString(download.directory))};
    notices_->tell(std::move(notice));
    return;
  }
  unfinished_.ended(path);
  const QString directory = QString::fromStdString(download.directory);
  // The kept part now holds the whole file and takes its final name as in finish().
  auto moved = downloads::move_into_place(path, download.directory, download.name);
  if (!moved) {
    UserNotice notice = failure_notice(QString::fromStdString(download.name), QString::fromStdString(moved.error().description));
    notice.body += tr("; the file is kept as %1.").arg(QString::fromStdString(path));
    notice.actions = {show_in_folder(directory)};
    notices_->tell(std::move(notice));
    return;
  }
  tell_complete(QString::fromStdString(moved.value()), directory);
}

void DownloadManager::remove_unfinished(const downloads::UnfinishedDownload& download) {
  const std::string path = downloads::kept_part_path(download);
  if (quitting_ || !unfinished_.holds(path)) return;
  if (auto it = continuing_.find(path); it != continuing_.end()) {
    if (it->second) {
      // Stopped before the part is removed, so that nothing writes to the file any more; stop()
      // also drops the callback, so no failure notice follows.
      it->second->stop();
      it->second->deleteLater();
    }
    continuing_.erase(it);
  }
  downloads::KeptPart(path).remove();
  unfinished_.ended(path);
  update_tooltip();
}

void DownloadManager::stop_for_quit() {
  quitting_ = true;
  for (auto& [id, download] : running_) {
    // Comes before cancel(), which makes the engine delete the file it was writing.
    kept_part(download).keep();
    if (download.request) {
      // cancel() changes the state, and a connected finish() would then erase from running_ in the
      // middle of this loop and show a notice.
      download.request->disconnect(this);
      // The engine deletes its own file; the kept part is another name of its bytes.
      download.request->cancel();
    }
  }
  running_.clear();
  restarting_.clear();
  for (auto& [path, continuation] : continuing_) {
    // stop() does not call back, so continuing_ is not changed while the loop goes through it.
    if (continuation) continuation->stop();
  }
}

void DownloadManager::save_unfinished() { unfinished_.save_at_end(); }

void DownloadManager::update_tooltip() {
  if (!tray_) {
    // The program's tray icon, made by the setup step after this manager.
    tray_ = program_tray_icon(app_);
    if (!tray_) return;
    // Read once, before any progress is written to the tooltip, so it stays the plain text that
    // the lines are added to and that remains alone when nothing is running.
    idle_tooltip_ = tray_->toolTip();
  }
  QStringList lines{idle_tooltip_};
  for (const auto& [id, download] : running_) {
    // The request belongs to the engine and may be gone before its entry is; such an entry gets no
    // line.
    if (download.request) lines << progress_line(download.name, *download.request);
  }
  for (const auto& [path, continuation] : continuing_) {
    if (continuation) {
      lines << progress_text(QString::fromStdString(continuation->download().name), continuation->received(),
                             continuation->total());
    }
  }
  set_program_tray_tooltip(tray_, lines.join('\n'));
}

}  // namespace quillomar::shell::qt
