// SPDX-License-Identifier: MIT
#include "qt/unresponsive_page_question.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>

namespace quillomar::shell::qt {
namespace {

// Asks over a window whether to wait or reload, while polling the page with a trivial script. The
// box's end, a script reply and a vanished page all lead to settle, where the first to arrive
// decides and later ones do nothing.
constexpr int kPollIntervalMs = 1000;

}  // namespace

void UnresponsivePageQuestion::ask(QWidget* window, QWebEnginePage* page, std::function<void(bool reload)> answer) {
  // A settled question stays a child until its deferred deletion, so asking again from within
  // answer also gets false.
  if (!window || !page || window->findChild<UnresponsivePageQuestion*>(QString(), Qt::FindDirectChildrenOnly)) {
    answer(false);
    return;
  }
  new UnresponsivePageQuestion(window, page, std::move(answer));
}

UnresponsivePageQuestion::UnresponsivePageQuestion(QWidget* window, QWebEnginePage* page,
                                                   std::function<void(bool reload)> answer)
    : QObject(window), page_(page), answer_(std::move(answer)) {
  auto* box = new QMessageBox(QMessageBox::Warning, tr("Page not responding"), tr("The page is not responding."),
                              QMessageBox::NoButton, window);
  box->setInformativeText(tr("You can wait for it to respond, or reload it. Reloading loses what you typed on it."));
  QPushButton* wait = box->addButton(tr("&Wait"), QMessageBox::RejectRole);
  QPushButton* reload = box->addButton(tr("&Reload"), QMessageBox::AcceptRole);
  // Enter or Escape alone never throws away the page.
  box->setDefaultButton(wait);
  box->setEscapeButton(wait);
  box->setWindowModality(Qt::WindowModal);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box_ = box;
  connect(box, &QMessageBox::finished, this, [this, box, reload] { settle(box->clickedButton() == reload); });
  box->open();
  QTimer::singleShot(kPollIntervalMs, this, [this] { poll(); });
}

void UnresponsivePageQuestion::poll() {
  if (settled_ || !page_) return settle(false);
  // The reply can come after the question is deleted, so the callback holds a guarded pointer, not
  // this.
  QPointer<UnresponsivePageQuestion> self(this);
  page_->runJavaScript(QStringLiteral("1"), QWebEngineScript::ApplicationWorld, [self](const QVariant&) {
    if (self) self->settle(false);
  });
  // The next poll does not wait for a reply: a page stuck for five seconds has about five scripts
  // pending, and the first reply settles.
  QTimer::singleShot(kPollIntervalMs, this, [this] { poll(); });
}

void UnresponsivePageQuestion::settle(bool reload) {
  if (settled_) return;
  settled_ = true;
  if (box_) {
    // Closing the box reports finished again, which finds the question settled.
    box_->close();
  }
  // Moved to a local so that the callback outlives the call even if it deletes the window, and
  // this object with it.
  std::function<void(bool)> answer = std::move(answer_);
  deleteLater();
  answer(reload);
}

}  // namespace quillomar::shell::qt
