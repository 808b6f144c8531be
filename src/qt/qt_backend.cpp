// SPDX-License-Identifier: MIT
// The Qt backend of the window shell, built as a library of its own that the executable loads
// after the single-instance check.
#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QPointer>
#include <QScreen>
#include <QStandardPaths>
#include <QStyle>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "base/startup_trace.h"
#include "base/termination_signals.h"
#include "commands/page_bridge.h"
#include "config/settings.h"
#include "permissions/permission_requests.h"
#include "qt/assistive_technology.h"
#include "qt/bridge_endpoint.h"
#include "qt/color_scheme_setting.h"
#include "qt/desktop_answers.h"
#include "qt/desktop_notifications.h"
#include "qt/desktop_proxy.h"
#include "qt/document_watch.h"
#include "qt/load_failures.h"
#include "qt/download_manager.h"
#include "qt/engine_environment.h"
#include "qt/engine_reach.h"
#include "qt/icon_set.h"
#include "qt/local_scheme.h"
#include "qt/main_window.h"
#include "qt/permission_prompt.h"
#include "qt/qt_app.h"
#include "qt/qt_desktop.h"
#include "qt/qt_page_objects.h"
#include "qt/network_return.h"
#include "qt/quit_request.h"
#include "qt/termination_signals.h"
#include "qt/spelling_setup.h"
#include "qt/startup_memory.h"
#include "qt/startup_waits.h"
#include "qt/unread_badge.h"
#include "qt/user_notice.h"
#include "qt/web_page.h"
#include "qt/window_behaviour.h"
#include "qt/web_notifications.h"
#include "qt/web_permissions.h"
#include "shell/window_lifecycle.h"
#include "shell/shell.h"

namespace quillomar::shell::qt {
namespace {

// How long the web engine waits for the window to appear before it starts all the same.
constexpr std::chrono::milliseconds kEngineWaitForWindow{1000};

// How long the setup step waits for the first page's request before it runs all the same.
constexpr std::chrono::milliseconds kSetupWaitForRequest{1000};

// How long the settings portal's first read may take to say whether the desktop prefers dark. A
// desktop without the portal answers at once that it has none; one that starts it on demand takes
// longer, and its answer still comes later, as its changes do. Nothing waits for it.
constexpr std::chrono::milliseconds kPortalWait{1000};

// How long, once the window is on the screen, the engine's start waits (with the event loop
// running) for the colour scheme and the accessibility status. A scheme that comes later reaches
// the pages all the same.
constexpr std::chrono::milliseconds kEngineWaitForDesktopAnswers{500};

// The longest the engine's start waits for the desktop's proxy answer, counted from the question.
constexpr std::chrono::milliseconds kDesktopProxyWait{500};

// How long the whole icon set, giving back start-up's memory and the settled step wait for the
// first page load.
constexpr std::chrono::milliseconds kWaitForFirstLoad{5000};

// How long the accessibility bus's first read may take to say whether a screen reader is on.
constexpr std::chrono::milliseconds kAccessibilityAnswerLimit{500};

// The icon of windows without a parent and without an icon of their own: on macOS the bundle's
// icon, which the Dock shows; elsewhere the tray icon's, the menus' and the balloon's windows,
// which keep the configured image: given the main window's whole icon set, the docked tray window
// changes its icon under the user's click, and that click may then open no menu.
QIcon process_icon(const config::Context& context) {
#ifdef Q_OS_MACOS
  QImage icns = QImage::fromData(context.app_icon_icns.data(), int(context.app_icon_icns.size()), "ICNS");
  if (!icns.isNull()) return QIcon(QPixmap::fromImage(icns));
#endif
  return start_icon(context.default_window_icon);
}

// Website data (cookies, storage, cache) is kept per user under the application's identifier, so
// a user stays logged in to the platform across restarts.
QWebEngineProfile* make_profile(const config::Context& context, QObject* parent) {
  const QString id = QString::fromStdString(context.identifier);
  auto* profile = new QWebEngineProfile(id, parent);
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/" + id;
  const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/" + id;
  profile->setPersistentStoragePath(data + "/webengine");
  profile->setCachePath(cache + "/webengine");
  profile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
  // Permission answers last while the program runs and are never written to disk: the engine
  // asks again in the next run, and the program's policy answers (as Qt before 6.8 does).
  profile->setPersistentPermissionsPolicy(QWebEngineProfile::PersistentPermissionsPolicy::StoreInMemory);
#endif
  profile->installUrlSchemeHandler(QByteArray::fromStdString(context.local_scheme),
                                   new LocalSchemeHandler(context.packaged_pages, profile));
  return profile;
}

// The unread count of the main window's platform pages, on the program's tray icon and launcher.
void show_unread_count(QtApp& app, MainWindow* window, DocumentWatch* documents, const config::Context& context) {
  auto* page = static_cast<WebPage*>(window->view()->page());
  auto* badge = new UnreadBadge(page, documents, QString::fromStdString(context.identifier) + QStringLiteral(".desktop"));
  QObject::connect(&app, &QtApp::tray_icon_created, badge,
                   [badge](QSystemTrayIcon* tray) { badge->set_tray(tray, tray->icon()); });
}

void place(MainWindow& window, const config::WindowConfig& config) {
  window.setWindowTitle(QString::fromStdString(config.title));
  window.setMinimumSize(config.min_width, config.min_height);
  const QSize size(config.width, config.height);
  if (config.center && window.screen()) {
    window.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size,
                                           window.screen()->availableGeometry()));
  } else {
    window.resize(size);
  }
}

// The window without its page: everything the user sees before the web engine has started. It
// appears with the configured image alone as its icon, which needs no decoding.
MainWindow* make_window(QtApp& app, const config::Context& context, const config::WindowConfig& config,
                        appearance::ColorScheme scheme) {
  const std::string label = config.label;
  auto* window = new MainWindow(page_background(scheme), [&app, label] {
    QtWindow target(&app, label);
    WindowEvent event{WindowEvent::Kind::CloseRequested};
    dispatch_window_event(app.builder(), target, event);
    if (event.exit_status) QtAppHandle(&app).exit(*event.exit_status);
    return !event.close_prevented;
  });
  window->on_zoom_gesture([&app, label](const ZoomGesture& gesture) {
    QtWindow target(&app, label);
    report_zoom_gesture(app.builder(), target, gesture);
  });
  window->setWindowIcon(start_icon(context.default_window_icon));
  place(*window, config);
  base::trace_startup("window made");
  if (config.visible) {
    window->show();
    if (config.focus) window->activateWindow();
    base::trace_startup("window shown");
  }
  return window;
}

// Once the user sees the page, the window gets the whole icon set (decoding it and handing its
// pixels to the window manager takes as long as drawing the window), and the page's base colour
// goes back to the web view's own.
void after_first_load(MainWindow* window, const std::optional<config::RgbaImage>& default_window_icon) {
  QWebEnginePage* page = window->view()->page();
  run_after_first_load(page, [window = QPointer<MainWindow>(window), page, default_window_icon] {
    if (!window) return;
    window->setWindowIcon(application_icon(default_window_icon));
    page->setBackgroundColor(Qt::white);
  }, kWaitForFirstLoad);
}

// Puts the web view in a window made by make_window and sends it to its start page; from here on
// the window is the application's.
void attach_page(MainWindow* window, QtApp& app, QWebEngineProfile* profile, commands::PageBridge& bridge,
                 permissions::PermissionRequests& permissions, const config::Context& context,
                 const config::WindowConfig& config) {
  const std::string label = config.label;
  window->attach_view(profile);
  QWebEnginePage* page = window->view()->page();
  // Every feature below asks the page's document record who asks and whether the user acted.
  auto* documents = new DocumentWatch(static_cast<WebPage*>(page), context);
  after_first_load(window, context.default_window_icon);
  install_page_bridge(&app, bridge, page, label);
  install_window_behaviour(*window, context.local_scheme);
  apply_permissions(page, permissions, context);
  if (label == config::kMainWindowLabel) show_unread_count(app, window, documents, context);
  report_load_failures(&app, page, label);
  app.add_window(label, window);
  trace_first_loads(page);
  window->view()->setUrl(QUrl(QString::fromStdString(config::resolve_start_page(context, config))));
  base::trace_startup("view made, start page requested");
}

class QtBackend : public Backend {
 public:
  Status run(Builder builder, config::Context context) override {
    auto key = bridge::BridgeKey::generate();
    if (!key) return key.error();
    // Caught before the engine starts its threads, so none of them takes a signal's default.
    termination_fd_ = base::catch_termination_signals();
    static int argc = 1;
    static char name[] = "quillomar-desktop";
    static char* argv[] = {name, nullptr};
    const int status = run_application(argc, argv, std::move(builder), context, key.value());
    // Background threads that still hold application handles are not waited for.
    std::fflush(nullptr);
    std::_Exit(status);
  }

 private:
  int run_application(int& argc, char** argv, Builder builder, const config::Context& context,
                      const bridge::BridgeKey& key) {
    // Made first, so that it goes last, after everything below that uses it (see the end).
    auto application = std::make_unique<QApplication>(argc, argv);
    base::trace_startup("application object made");
    QApplication::setApplicationName(QString::fromStdString(context.product_name));
    QApplication::setApplicationVersion(QString::fromStdString(std::string(config::kVersion)));
    // The desktop entry's name, which Wayland compositors match the window's app id against. Qt's
    // Wayland plugin cuts a trailing ".desktop" off the name, which would cut it off the
    // identifier itself, so the entry's whole file name goes there.
    const QString desktop_file = QString::fromStdString(context.identifier);
    QApplication::setDesktopFileName(QApplication::platformName().startsWith(QLatin1String("wayland"))
                                         ? desktop_file + QLatin1String(".desktop")
                                         : desktop_file);
    // The application lives in the tray: hiding or closing windows never ends it.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(process_icon(context));
    // A quit from the application menu or the session ends the application without asking the
    // windows, which only hide on a close.
    QuitRequestFilter quit_requests;
    application->installEventFilter(&quit_requests);
    quit_on_termination_signals(termination_fd_, application.get());

    shell_state_ = std::make_unique<QtApp>(std::move(builder));
    QtApp* app = shell_state_.get();
    // Asked first, answered while the windows are made and shown.
    auto* desktop_proxy = new DesktopProxyLookup(std::string(config::kLiveUrl), std::string(config::kPlatformDomain),
                                                 kDesktopProxyWait, app);
    app->default_window_icon = context.default_window_icon;
    // The desktop's light or dark preference and whether a screen reader is on, asked at once and
    // never waited for: the windows are filled for the scheme as far as it is known and follow
    // its answer and its changes, as the pages do, so the window and its page never disagree.
    run_bus_work_on_the_event_loop(app);
    auto* color_scheme = new DesktopColorScheme(kPortalWait, app);
    auto* assistive_technology = new AssistiveTechnology(kAccessibilityAnswerLimit, app);
    base::trace_startup("colour scheme and accessibility asked");
    // The windows go on the screen first: the web engine's start takes most of a second, and the
    // user waits for the window, not for the engine.
    std::vector<MainWindow*> windows;
    MainWindow* shown = nullptr;
    for (const auto& config : context.windows) {
      windows.push_back(make_window(*app, context, config, color_scheme->scheme()));
      color_scheme->add_window(windows.back());
      if (!shown && windows.back()->isVisible()) shown = windows.back();
    }

    auto handle = std::make_shared<QtAppHandle>(app);
    QtDesktop desktop(app);
    QtPageObjects page_objects(app);
    commands::PageBridge bridge(context, key, app->builder().command_handler(), desktop, page_objects);
    auto main_window = [app]() -> QWidget* { return app->find_window(std::string(config::kMainWindowLabel)); };
    auto reveal = [handle] {
      if (auto window = handle->get_window(config::kMainWindowLabel)) shell::reveal_main_window(*window);
    };
    PermissionPrompt prompt(main_window, app);
    permissions::PermissionRequests permissions(context, handle, prompt);
    const QString identifier = QString::fromStdString(context.identifier);
    auto* notices = new DesktopNotifications(QString::fromStdString(context.product_name), identifier, identifier, app);
    QObject::connect(app, &QtApp::tray_icon_created, notices, [notices](QSystemTrayIcon* tray) {
      notices->set_fallback_tray(tray);
    });
    auto* web_notifications = new WebNotifications(*notices, reveal, main_window, app);
    auto* user_notices = new UserNotices(*notices, app);
    app->user_notices = user_notices;
    base::trace_startup("page bridge made");

    QWebEngineProfile* profile = nullptr;
    DownloadManager* downloads = nullptr;
    bool setup_done = false;
    bool settled_done = false;
    auto start_engine = [&] {
      base::trace_startup("desktop answers in");
      const appearance::ColorScheme scheme = color_scheme->scheme();
      const bool screen_reader = assistive_technology->engine_starts([user_notices] {
        user_notices->tell({QObject::tr("Screen reader"),
                            QObject::tr("Quillomar's pages can be read from its next start: quit it from the tray "
                                        "menu and start it again."),
                            false, {}});
      });
      const EngineEnvironment environment = prepare_engine_environment(context, scheme, screen_reader);
      // The profile's construction starts the engine and holds the event loop until it runs.
      base::trace_startup("web engine starting");
      profile = make_profile(context, app);
      app->profile = profile;
      enable_spelling(profile, environment.spelling_languages);
      WebNotifications::follow_early_closes(*profile);
      profile->setNotificationPresenter([web_notifications](std::unique_ptr<QWebEngineNotification> notification) {
        web_notifications->present(std::move(notification));
      });
      downloads = new DownloadManager(profile, context, app, user_notices);
      base::trace_startup("web profile made");
      for (std::size_t i = 0; i < windows.size(); ++i) {
        attach_page(windows[i], *app, profile, bridge, permissions, context, context.windows[i]);
        color_scheme->add_page(windows[i]->view()->page(), engine_page_scheme(scheme));
      }
      // Nothing of the setup step (guard listener, tray, first choice of page) is needed before the
      // window appears or the page's request is on its way, and all of it holds the event loop; the
      // settled step (the login files, which a first start writes new and syncs) waits for the
      // page's load to end as well.
      auto settled = [app, handle, &settled_done] {
        if (std::exchange(settled_done, true)) return;
        run_settled_step(app->builder(), handle);
      };
      auto setup = [&, settled] {
        run_setup_step(app->builder(), handle);
        setup_done = true;
        if (downloads) downloads->offer_unfinished();
        base::trace_startup("setup step done");
        new NetworkReturnWatch([app, handle] { report_network_return(app->builder(), handle); }, app);
        if (windows.empty()) {
          QTimer::singleShot(0, app, settled);
        } else {
          run_after_first_load(windows.front()->view()->page(), settled, kWaitForFirstLoad);
        }
      };
      if (windows.empty()) {
        QTimer::singleShot(0, app, setup);
      } else {
        run_after_first_request(windows.front()->view()->page(), setup, kSetupWaitForRequest);
      }
      // Connected after the windows' icons, so it runs after they are given: decoding the set
      // leaves scratch memory free in the heap too.
      if (shown) run_after_first_load(shown->view()->page(), release_startup_memory, kWaitForFirstLoad);
    };
    // The engine takes the desktop's proxy only as it starts, and the colour scheme and the
    // accessibility status best as it starts (qt/desktop_answers.h): it waits for all three, asked at
    // the very start, with the event loop running (each at most its own bound).
    run_after_first_exposure(shown, [&] {
      run_after_desktop_answers(*color_scheme, *assistive_technology, kEngineWaitForDesktopAnswers,
                                [&] { desktop_proxy->when_settled(start_engine); });
    }, kEngineWaitForWindow);
    const int status = QApplication::exec();
    // A start that ends before its first page has loaded still leaves the settled step's files.
    if (setup_done && !std::exchange(settled_done, true)) run_settled_step(app->builder(), handle);
    // Whatever ended the loop, the bytes of unfinished downloads stay, for the next start.
    if (downloads) downloads->stop_for_quit();

    // Pages go before their profile, and the application object last: the web engine writes
    // cookies and storage out as it shuts down.
    app->close_all_windows();
    if (profile) qDeleteAll(profile->findChildren<EngineReachCheck*>(QString(), Qt::FindDirectChildrenOnly));
    desktop.close_devtools();
    delete profile;
    if (downloads) downloads->save_unfinished();
    return status;
  }

  // The shell state that window and application handles point to. It outlives the event loop and
  // the application object: threads of the program may still hold handles until the process
  // ends, so it goes only with this backend, which run() never leaves (the process ends there).
  std::unique_ptr<QtApp> shell_state_;
  int termination_fd_ = -1;
};

}  // namespace
}  // namespace quillomar::shell::qt

extern "C" __attribute__((visibility("default"))) quillomar::shell::Backend* quillomar_create_shell_backend() {
  return new quillomar::shell::qt::QtBackend();
}
