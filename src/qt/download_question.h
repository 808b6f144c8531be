// SPDX-License-Identifier: MIT
// Asking the user whether a download that no press of theirs stands behind may be saved.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <set>

class QWebEnginePage;
class QWidget;

namespace quillomar::shell::qt {

// The web engine takes a download request's answer only while it hands the request over, and
// nothing may wait for the user there, so the request is refused and the question asked: "Save
// this file?" in a message box over the page's window (standalone when it is hidden), with Save
// and Don't save; closing the box, Escape and Enter alone answer Don't save. Upon Save the page is
// asked for the address again, and that request is let through once. One question at a time: a
// request made while one is open is refused without a question, so a page cannot stack them.
// Event-loop thread only.
class DownloadQuestions : public QObject {
  Q_OBJECT
 public:
  explicit DownloadQuestions(QObject* parent) : QObject(parent) {}

  // Asks about the download of url that page wanted to save as name (the name it suggests).
  void ask(QWebEnginePage* page, const QString& name, const QUrl& url);

  // Whether the user allowed a download of url that has not been requested again yet; lets it
  // through once.
  bool take_allowed(const QUrl& url);

 private:
  bool open_ = false;
  std::multiset<QUrl> allowed_;
};

}  // namespace quillomar::shell::qt
