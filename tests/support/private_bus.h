// SPDX-License-Identifier: MIT
// A message bus of the test's own (dbus-daemon), services that the test plays on it, and a way to
// run the event loop (the default GLib main context) until something happens. Event-loop thread.
#pragma once

#include <gio/gio.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/dbus.h"

namespace quillomar::testing {

// A session bus that lives as long as this object; nothing of the user's session is reached.
class PrivateBus {
 public:
  PrivateBus();
  ~PrivateBus();
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  const std::string& address() const { return address_; }

 private:
  pid_t daemon_ = -1;
  std::string address_;
};

// The program's connection to the bus at address, made as the program makes it; null when it failed.
std::shared_ptr<platform::Bus> connect_to(const std::string& address);

// Iterates the default main context until done() or timeout; answers done().
bool run_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(5));
// Iterates it for the given time, for checks that something does not happen.
void run_for(std::chrono::milliseconds time);

// One object on the bus, on a connection of its own, with the methods of introspection_xml; each
// call goes to on_call, which answers the invocation (or keeps it, never answering).
class BusService {
 public:
  using CallHandler = std::function<void(const std::string& method, GVariant* parameters, GDBusMethodInvocation*)>;

  BusService(const std::string& address, const std::string& path, const std::string& introspection_xml,
             CallHandler on_call);
  ~BusService();
  BusService(const BusService&) = delete;
  BusService& operator=(const BusService&) = delete;

  // Answers the properties that introspection_xml declares (Get, GetAll); a new value, or nullptr.
  void on_property(std::function<GVariant*(const std::string& interface, const std::string& name)> handler) {
    on_property_ = std::move(handler);
  }
  // Takes or gives up a well-known name; waits until the bus has done so.
  void own(const std::string& name);
  void release(const std::string& name);
  // Sends a signal from the object (parameters: a floating tuple, taken), to every listener or,
  // with a destination, to that connection alone.
  void emit(const std::string& interface, const std::string& member, GVariant* parameters,
            const std::string& destination = "");
  std::string unique_name() const;

 private:
  static void method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                          GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data);

  static GVariant* get_property(GDBusConnection*, const gchar*, const gchar*, const gchar* interface,
                                const gchar* name, GError** error, gpointer data);

  GDBusConnection* connection_ = nullptr;
  GDBusNodeInfo* node_ = nullptr;
  guint registration_ = 0;
  std::string path_;
  CallHandler on_call_;
  std::function<GVariant*(const std::string&, const std::string&)> on_property_;
};

}  // namespace quillomar::testing
