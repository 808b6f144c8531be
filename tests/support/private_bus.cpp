// SPDX-License-Identifier: MIT
#include "support/private_bus.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <thread>

namespace quillomar::testing {

// Starts a dbus-daemon as a child process and takes the first line it prints as the address, which
// connect_to and BusService then need to reach the bus. Calls made to a BusService created on the
// event-loop thread are dispatched by the GLib main context, so its handlers run only while
// something iterates that context, as run_until and run_for do.
PrivateBus::PrivateBus() {
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe");
  daemon_ = fork();
  if (daemon_ == 0) {
    dup2(out[1], STDOUT_FILENO);
    // Its complaint that root's descriptor limit stays as it is means nothing here.
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDERR_FILENO);
    close(out[0]);
    close(out[1]);
    // --nofork keeps the daemon under the pid that fork returned, which the destructor signals and
    // waits for. --print-address=1 sends the address to descriptor 1, by now the pipe.
    execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1", nullptr);
    // Reached only when exec failed. _exit skips the exit handlers and stdio buffers copied from
    // the test process, and it closes the child's end of the pipe, so the parent reads end of
    // stream and throws.
    _exit(127);
  }
  // The parent must drop its own write end: while it stays open, the read below would never see
  // end of stream if the daemon dies without printing.
  close(out[1]);
  std::string line;
  // One byte at a time, so that reading stops at the newline; the running daemon may hold its end
  // open, and waiting for end of stream could block.
  char c;
  while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
  close(out[0]);
  if (line.empty()) throw std::runtime_error("dbus-daemon gave no address");
  address_ = line;
}

PrivateBus::~PrivateBus() {
  // kill treats 0 and negative pids as groups of processes, so only a real child's pid may get
  // past here.
  if (daemon_ <= 0) return;
  kill(daemon_, SIGTERM);
  // Reaps the child, so that no zombie remains and the daemon has ended when this returns.
  waitpid(daemon_, nullptr, 0);
}

std::shared_ptr<platform::Bus> connect_to(const std::string& address) {
  std::shared_ptr<platform::Bus> bus;
  // Kept apart from bus so that a failed attempt, which leaves bus null, also ends the wait at
  // once.
  bool done = false;
  platform::Pending pending = platform::connect_bus(address, std::chrono::seconds(5), [&](auto result) {
    done = true;
    if (result) bus = result.value();
  });
  run_until([&] { return done; });
  return bus;
}

bool run_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  // The condition is tested before the deadline, so it is evaluated at least once even with a zero
  // timeout, and an event handled by the last iteration still counts.
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    // Iterates without blocking, so the deadline is checked even when no event comes; the pause
    // applies only when nothing was dispatched.
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

void run_for(std::chrono::milliseconds time) {
  const auto end = std::chrono::steady_clock::now() + time;
  // The extra second lets the condition, not the timeout, end the wait: for 50 ms the limit is
  // 1050 ms.
  run_until([end] { return std::chrono::steady_clock::now() >= end; }, time + std::chrono::seconds(1));
}

BusService::BusService(const std::string& address, const std::string& path, const std::string& introspection_xml,
                       CallHandler on_call)
    : path_(path), on_call_(std::move(on_call)) {
  GError* error = nullptr;
  connection_ = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (!connection_) throw std::runtime_error(error->message);
  node_ = g_dbus_node_info_new_for_xml(introspection_xml.c_str(), &error);
  if (!node_) throw std::runtime_error(error->message);
  static const GDBusInterfaceVTable vtable{&BusService::method_call, &BusService::get_property, nullptr, {}};
  for (GDBusInterfaceInfo** interface = node_->interfaces; interface && *interface; ++interface) {
    registration_ = g_dbus_connection_register_object(connection_, path.c_str(), *interface, &vtable, this, nullptr,
                                                      &error);
    if (!registration_) throw std::runtime_error(error->message);
  }
}

BusService::~BusService() {
  if (registration_) g_dbus_connection_unregister_object(connection_, registration_);
  if (node_) g_dbus_node_info_unref(node_);
  if (connection_) {
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
  }
}

void BusService::own(const std::string& name) {
  GVariant* reply = g_dbus_connection_call_sync(connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "RequestName",
                                                g_variant_new("(su)", name.c_str(), 4u /* do not queue */), nullptr,
                                                G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
  if (!reply) throw std::runtime_error("RequestName failed");
  g_variant_unref(reply);
}

void BusService::release(const std::string& name) {
  GVariant* reply = g_dbus_connection_call_sync(connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "ReleaseName", g_variant_new("(s)", name.c_str()),
                                                nullptr, G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
  if (reply) g_variant_unref(reply);
}

void BusService::emit(const std::string& interface, const std::string& member, GVariant* parameters,
                      const std::string& destination) {
  g_dbus_connection_emit_signal(connection_, destination.empty() ? nullptr : destination.c_str(), path_.c_str(), interface.c_str(), member.c_str(), parameters,
                                nullptr);
  g_dbus_connection_flush_sync(connection_, nullptr, nullptr);
}

std::string BusService::unique_name() const { return g_dbus_connection_get_unique_name(connection_); }

void BusService::method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                             GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
  static_cast<BusService*>(data)->on_call_(method, parameters, invocation);
}

}  // namespace quillomar::testing

namespace quillomar::testing {

GVariant* BusService::get_property(GDBusConnection*, const gchar*, const gchar*, const gchar* interface,
                                   const gchar* name, GError** error, gpointer data) {
  auto* service = static_cast<BusService*>(data);
  GVariant* value = service->on_property_ ? service->on_property_(interface, name) : nullptr;
  if (!value) g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_FAILED, "no value");
  return value;
}

}  // namespace quillomar::testing
