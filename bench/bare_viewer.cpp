// SPDX-License-Identifier: MIT
// The floor of the start-up benchmark: a Qt application with one web view on a persistent profile,
// loading the one address it is given, and nothing else. bare_viewer URL
//
// With QUILLOMAR_STARTUP_TRACE set it writes its steps on standard error in the program's trace
// format ("quillomar-startup <monotonic seconds> - <step>"), so the benchmark lines the two up.
#include <QApplication>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

void trace(const char* step) {
  static const bool enabled = std::getenv("QUILLOMAR_STARTUP_TRACE") != nullptr;
  if (!enabled) return;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  std::fprintf(stderr, "quillomar-startup %ld.%06ld - %s\n", long(now.tv_sec), now.tv_nsec / 1000, step);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    qWarning("usage: %s URL", argv[0]);
    return 2;
  }
  QApplication application(argc, argv);
  QApplication::setApplicationName("bare-viewer");
  trace("application object made");

  // A named profile keeps cookies, storage and cache on disk, as the program's does.
  // Destroyed in reverse order: the view, then the page, then its profile.
  QWebEngineProfile profile("bare-viewer");
  trace("web profile made");
  QWebEnginePage page(&profile);
  QObject::connect(&page, &QWebEnginePage::loadStarted, [] { trace("page load started"); });
  QObject::connect(&page, &QWebEnginePage::loadFinished, [] { trace("page load finished"); });
  QWebEngineView view;
  view.setPage(&page);
  view.setWindowTitle("Bare viewer");
  view.resize(1280, 840);
  view.setUrl(QUrl::fromUserInput(QString::fromLocal8Bit(argv[1])));
  trace("view made, start page requested");
  view.show();
  trace("window shown");

  return QApplication::exec();
}
