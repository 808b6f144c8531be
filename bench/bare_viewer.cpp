// SPDX-License-Identifier: MIT
// The floor of the start-up benchmark: a Qt application with one web view on a persistent profile,
// loading the one address it is given, and nothing else. bare_viewer URL
#include <QApplication>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

int main(int argc, char** argv) {
  if (argc != 2) {
    qWarning("usage: %s URL", argv[0]);
    return 2;
  }
  QApplication application(argc, argv);
  QApplication::setApplicationName("bare-viewer");

  // A named profile keeps cookies, storage and cache on disk, as the program's does.
  // Destroyed in reverse order: the view, then the page, then its profile.
  QWebEngineProfile profile("bare-viewer");
  QWebEnginePage page(&profile);
  QWebEngineView view;
  view.setPage(&page);
  view.setWindowTitle("Bare viewer");
  view.resize(1280, 840);
  view.setUrl(QUrl::fromUserInput(QString::fromLocal8Bit(argv[1])));
  view.show();

  return QApplication::exec();
}
