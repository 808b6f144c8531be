// SPDX-License-Identifier: MIT
#include "qt/download_question.h"

#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>

#include "qt/question_box.h"

namespace quillomar::shell::qt {
namespace {

// Where the file comes from, as the user can judge it: the site of a web or blob address, else
// the address's scheme (data:, filesystem:).
QString source_of(const QUrl& url) {
  if (url.scheme() == QLatin1String("blob")) return source_of(QUrl(url.path()));
  if (!url.host().isEmpty()) return url.host();
  return url.scheme() + QLatin1Char(':');
}

}  // namespace

void DownloadQuestions::ask(QWebEnginePage* page, const QString& name, const QUrl& url) {
  if (open_ || !page) return;
  open_ = true;
  QWebEngineView* view = QWebEngineView::forPage(page);
  QWidget* parent = view && view->window()->isVisible() ? view->window() : nullptr;
  QPointer<QWebEnginePage> alive(page);
  open_question(parent, tr("Save this file?"),
                tr("A page wants to save \u201c%1\u201d from %2 in your downloads folder.")
                    .arg(name.isEmpty() ? tr("a file") : name, source_of(url)),
                tr("&Save"), tr("&Don't save"), this, [this, alive, name, url](bool save) {
                  open_ = false;
                  if (!save || !alive) return;
                  allowed_.insert(url);
                  alive->download(url, name);
                });
}

bool DownloadQuestions::take_allowed(const QUrl& url) {
  auto found = allowed_.find(url);
  if (found == allowed_.end()) return false;
  allowed_.erase(found);
  return true;
}

}  // namespace quillomar::shell::qt
