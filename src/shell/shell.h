// SPDX-License-Identifier: MIT
// The window shell: what the application needs of the desktop (event loop, windows with a web
// view, window requests, navigation, exit). One real backend on Qt, and a fake for the tests.
// Nothing here includes the toolkit.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "config/context.h"
#include "config/url.h"
#include "shell/program_tray.h"
#include "shell/user_notice.h"

namespace quillomar::shell {

// What the shell's requests answer.
using base::Error;
using base::Result;
using base::Status;

// What a page was doing when it was asked to answer a short script (Window::check_page_answers).
enum class PageAnswer {
  Answered,  // it answered in time
  Loading,   // its frame is loading a document
  InDialog,  // it shows a modal dialog of its own and waits for the user
  Silent,    // none of these: it did not answer in time
};

// A window with its web view, both under one label. A handle may be used on any thread.
// Requests made on the event-loop thread are carried out at once; requests made on another
// thread are queued to the event loop and carried out in the order they were made, and their
// Status then only says whether the request could be queued.
class Window {
 public:
  virtual ~Window() = default;
  virtual std::string label() const = 0;

  virtual Status unminimize() = 0;  // leaves a window that is not minimized alone
  virtual Status show() = 0;        // makes it visible and brings it to the front
  virtual Status hide() = 0;        // makes it invisible without closing it
  virtual Status set_focus() = 0;   // makes it the active window; only works on a shown one

  virtual Result<bool> is_visible() = 0;
  virtual Result<bool> is_focused() = 0;
  // Minimizes it; a hidden window is shown minimized. A shell without it answers an Error.
  virtual Status minimize();
  // Whether the desktop this window is on offers a system tray at this moment, where a hidden
  // window can be found again. A shell that cannot tell answers an Error.
  virtual Result<bool> desktop_has_tray();
  // Whether the desktop minimizes windows when asked and gives the user a way back to them (a
  // taskbar, a dock, an overview); some (tiling compositors) ignore the request. A shell that
  // cannot tell answers an Error.
  virtual Result<bool> desktop_can_minimize();

  // Hands a navigation of the web view to the shell; does not wait for the page to load.
  virtual Status navigate(const config::Url& url) = 0;
  // Whether the web view shows url, or is still loading it, without a load of it that failed: a
  // navigation there would only start the same page over. An Error when the shell cannot tell.
  virtual Result<bool> is_on_page(const config::Url& url);
  // Runs a short script in the web view's page and calls done on the event-loop thread, once,
  // with what the page was doing: it answered within deadline, it is loading a document, it shows
  // one of its own modal dialogs (alert, confirm, prompt: its script waits for the user), or it did
  // not answer (a hung or lost renderer). A shell that cannot run scripts answers an Error at once.
  virtual void check_page_answers(std::chrono::milliseconds deadline, std::function<void(Result<PageAnswer>)> done);
  // Asks the user, over this window, whether to wait for its page, which does not answer, or to
  // load it again; returns at once. done runs once on the event-loop thread: true when the user
  // chose to reload while the page still did not answer; false when they chose to wait, when the
  // page answered again (the question then goes away by itself) or the window went away. A shell
  // that cannot ask answers false at once: nothing is reloaded without the user's word.
  virtual void ask_wait_or_reload(std::function<void(bool reload)> done);
  // Ends the web view's page process (a page that no longer answers cannot be navigated away) and
  // loads url in a new one. A shell without it navigates.
  virtual Status restart_page(const config::Url& url);
  // Sets the zoom factor of the web view's page (1.0: the page's own size), which the window keeps
  // for every page it shows from then on. A shell without it answers an Error.
  virtual Status set_zoom_factor(double factor);
  // Shows text over the page for a moment (about a second and a half), in place of a text still
  // shown. A shell without it answers an Error.
  virtual Status show_brief_overlay(std::string text);
};

// How a load of an address through the web engine's own network stack ended (AppHandle::check_engine_reaches).
enum class EngineReach {
  Answered,     // the address's server answered (with any HTTP status, or a TLS error of its own)
  ProxyFailed,  // the proxy the engine chose could not be reached or refused the way
  NotReached,   // anything else: no connection, no name, no answer within the limit
};

// A handle to the running application, cheap to copy (share the pointer), valid on any thread.
class AppHandle {
 public:
  virtual ~AppHandle() = default;
  // The window with this label, or nullptr when there is none.
  virtual std::shared_ptr<Window> get_window(std::string_view label) = 0;
  // Runs task on the event-loop thread, after the requests already queued from this thread.
  virtual void post(std::function<void()> task) = 0;
  // Asks the event loop to end; the shell then ends the process with this status.
  virtual void exit(int status) = 0;
  // Tells the user something that went wrong or that they should know while they may not look
  // at the window: a desktop notification, or where none can be shown the tray icon's balloon.
  // Any thread. A shell without it answers an Error.
  virtual Status show_notice(Notice notice);

  // Native menus and the tray icon (shell/program_tray.h). Made on the event-loop thread; each creation
  // answers the Error that prevented it. A shell without them answers an Error.
  virtual Result<std::shared_ptr<MenuItem>> create_menu_item(MenuItemOptions options);
  virtual Result<std::shared_ptr<Menu>> create_menu(std::vector<std::shared_ptr<MenuItem>> items);
  virtual Result<std::shared_ptr<TrayIcon>> create_tray_icon(TrayIconOptions options);
  // The configuration's default window icon; nothing when it has none.
  virtual std::optional<config::RgbaImage> default_window_icon();
  // Loads url the way the windows' web views would (their profile, its proxy settings and proxy
  // auto-configuration), in a page that shows nothing, runs no script and fetches nothing the
  // document refers to, and calls done once on the event-loop thread with how it ended, at the
  // latest after limit. Any thread. A shell that cannot answers an Error at once.
  virtual void check_engine_reaches(const config::Url& url, std::chrono::milliseconds limit,
                                    std::function<void(Result<EngineReach>)> done);
};

// An event of one window, delivered on the event-loop thread.
struct WindowEvent {
  enum class Kind { CloseRequested, Moved, Resized, Focused, Unfocused, ScaleChanged, ThemeChanged, Destroyed };
  Kind kind;
  bool close_prevented = false;
  // Set by a handler: once the handlers are done, the shell ends the application with this status,
  // as AppHandle::exit does.
  std::optional<int> exit_status = std::nullopt;

  // On CloseRequested: keep the window open.
  void prevent_close() { close_prevented = true; }
  void end_application(int status) { exit_status = status; }
};

// Settles the promise of one page call. May be used on any thread; only the first answer counts.
class Resolver {
 public:
  virtual ~Resolver() = default;
  virtual void resolve(std::string json) = 0;
  virtual void reject(std::string message) = 0;
};

// A page call addressed to the program (not to one of the shell's own command families) that
// passed the access rules.
struct Invoke {
  std::string command;
  std::string arguments_json;
  std::shared_ptr<Resolver> resolver;
};

// A zoom gesture of the user over a window's page: the wheel turned with Ctrl held, or a touchpad
// pinch (a begin, changes, an end).
struct ZoomGesture {
  enum class Kind { Wheel, PinchBegin, Pinch, PinchEnd };
  Kind kind;
  int wheel_delta = 0;        // Wheel: eighths of a degree, 120 a notch; positive away from the user
  double magnification = 0;   // Pinch: the change since the previous report, 0.1 for 10 % larger
};

// Returns whether it took the call; a call not taken is refused with "Command <name> not found".
using CommandHandler = std::function<bool(Invoke call)>;
using WindowEventHandler = std::function<void(Window& window, WindowEvent& event)>;
// The main frame of window's web view failed to load url with a network or server error (no
// connection, a reset, a timeout, a name that does not resolve, an HTTP 5xx answer); not for a
// load the user or a new navigation stopped. On the event-loop thread.
using LoadFailureHandler = std::function<void(Window& window, const std::string& url)>;
// A zoom gesture over window's page, on the event-loop thread.
using ZoomGestureHandler = std::function<void(Window& window, const ZoomGesture& gesture)>;
// The desktop woke from sleep or its network came back, on the event-loop thread.
using NetworkReturnHandler = std::function<void(const std::shared_ptr<AppHandle>& app)>;
// Runs once on the event-loop thread when the configured windows exist; an Error is fatal.
using SetupStep = std::function<Status(const std::shared_ptr<AppHandle>& app)>;
// Runs once on the event-loop thread after the setup step, once the main window's first page load
// has ended (or the shell has waited long enough for it): work that neither the window nor the
// page waits for, kept off the path to both.
using SettledStep = std::function<void(const std::shared_ptr<AppHandle>& app)>;

// What the application registers with the shell before it runs. Starts with the defaults:
// no command is served, no window-event handler, no load-failure or zoom handler, no setup or settled step.
class Builder {
 public:
  Builder& command_handler(CommandHandler handler);
  Builder& window_event_handler(WindowEventHandler handler);
  Builder& load_failure_handler(LoadFailureHandler handler);
  Builder& network_return_handler(NetworkReturnHandler handler);
  Builder& zoom_gesture_handler(ZoomGestureHandler handler);
  Builder& setup(SetupStep step);
  Builder& settled(SettledStep step);

  const CommandHandler& command_handler() const { return command_handler_; }
  const std::vector<WindowEventHandler>& window_event_handlers() const { return window_event_handlers_; }
  const LoadFailureHandler& load_failure_handler() const { return load_failure_handler_; }
  const NetworkReturnHandler& network_return_handler() const { return network_return_handler_; }
  const ZoomGestureHandler& zoom_gesture_handler() const { return zoom_gesture_handler_; }
  const SetupStep& setup() const { return setup_; }
  const SettledStep& settled() const { return settled_; }

 private:
  CommandHandler command_handler_;
  std::vector<WindowEventHandler> window_event_handlers_;
  LoadFailureHandler load_failure_handler_;
  NetworkReturnHandler network_return_handler_;
  ZoomGestureHandler zoom_gesture_handler_;
  SetupStep setup_;
  SettledStep settled_;
};

// A desktop toolkit that can run the application.
class Backend {
 public:
  virtual ~Backend() = default;
  // Builds the application and runs its event loop on the calling thread: creates the configured
  // windows, runs the setup step and later the settled step, delivers events until an exit is requested, and ends the
  // process with the requested status. Returns an Error when the application cannot be built.
  virtual Status run(Builder builder, config::Context context) = 0;
};

// Shared by every backend.
// Delivers event to every handler of the builder, in registration order.
void dispatch_window_event(const Builder& builder, Window& window, WindowEvent& event);
// Hands a failed main-frame load to the builder's load-failure handler, if it has one.
void report_load_failure(const Builder& builder, Window& window, const std::string& url);
// Hands a resume or a network's return to the builder's handler, if it has one.
void report_network_return(const Builder& builder, const std::shared_ptr<AppHandle>& app);
// Hands a zoom gesture to the builder's handler, if it has one.
void report_zoom_gesture(const Builder& builder, Window& window, const ZoomGesture& gesture);
// Runs the builder's setup step; a failure is fatal: one line on standard error, status 101.
void run_setup_step(const Builder& builder, const std::shared_ptr<AppHandle>& app);
// Runs the builder's settled step, if it has one.
void run_settled_step(const Builder& builder, const std::shared_ptr<AppHandle>& app);

}  // namespace quillomar::shell
