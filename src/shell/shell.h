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

namespace quillomar::shell {

// What the shell's requests answer.
using base::Error;
using base::Result;
using base::Status;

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
  // Runs a short script in the web view's page and calls done on the event-loop thread, once:
  // true when the page answered within deadline, false when it did not (a hung or lost
  // renderer). A shell that cannot run scripts answers an Error at once.
  virtual void check_page_answers(std::chrono::milliseconds deadline, std::function<void(Result<bool>)> done);
  // Ends the web view's page process (a page that no longer answers cannot be navigated away) and
  // loads url in a new one. A shell without it navigates.
  virtual Status restart_page(const config::Url& url);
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

  // Native menus and the tray icon (shell/program_tray.h). Made on the event-loop thread; each creation
  // answers the Error that prevented it. A shell without them answers an Error.
  virtual Result<std::shared_ptr<MenuItem>> create_menu_item(MenuItemOptions options);
  virtual Result<std::shared_ptr<Menu>> create_menu(std::vector<std::shared_ptr<MenuItem>> items);
  virtual Result<std::shared_ptr<TrayIcon>> create_tray_icon(TrayIconOptions options);
  // The configuration's default window icon; nothing when it has none.
  virtual std::optional<config::RgbaImage> default_window_icon();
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

// Returns whether it took the call; a call not taken is refused with "Command <name> not found".
using CommandHandler = std::function<bool(Invoke call)>;
using WindowEventHandler = std::function<void(Window& window, WindowEvent& event)>;
// The main frame of window's web view failed to load url with a network or server error (no
// connection, a reset, a timeout, a name that does not resolve, an HTTP 5xx answer); not for a
// load the user or a new navigation stopped. On the event-loop thread.
using LoadFailureHandler = std::function<void(Window& window, const std::string& url)>;
// The desktop woke from sleep or its network came back, on the event-loop thread.
using NetworkReturnHandler = std::function<void(const std::shared_ptr<AppHandle>& app)>;
// Runs once on the event-loop thread when the configured windows exist; an Error is fatal.
using SetupStep = std::function<Status(const std::shared_ptr<AppHandle>& app)>;
// Runs once on the event-loop thread after the setup step, once the main window's first page load
// has ended (or the shell has waited long enough for it): work that neither the window nor the
// page waits for, kept off the path to both.
using SettledStep = std::function<void(const std::shared_ptr<AppHandle>& app)>;

// What the application registers with the shell before it runs. Starts with the defaults:
// no command is served, no window-event handler, no load-failure handler, no setup or settled step.
class Builder {
 public:
  Builder& command_handler(CommandHandler handler);
  Builder& window_event_handler(WindowEventHandler handler);
  Builder& load_failure_handler(LoadFailureHandler handler);
  Builder& network_return_handler(NetworkReturnHandler handler);
  Builder& setup(SetupStep step);
  Builder& settled(SettledStep step);

  const CommandHandler& command_handler() const { return command_handler_; }
  const std::vector<WindowEventHandler>& window_event_handlers() const { return window_event_handlers_; }
  const LoadFailureHandler& load_failure_handler() const { return load_failure_handler_; }
  const NetworkReturnHandler& network_return_handler() const { return network_return_handler_; }
  const SetupStep& setup() const { return setup_; }
  const SettledStep& settled() const { return settled_; }

 private:
  CommandHandler command_handler_;
  std::vector<WindowEventHandler> window_event_handlers_;
  LoadFailureHandler load_failure_handler_;
  NetworkReturnHandler network_return_handler_;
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
// Runs the builder's setup step; a failure is fatal: one line on standard error, status 101.
void run_setup_step(const Builder& builder, const std::shared_ptr<AppHandle>& app);
// Runs the builder's settled step, if it has one.
void run_settled_step(const Builder& builder, const std::shared_ptr<AppHandle>& app);

}  // namespace quillomar::shell
