// SPDX-License-Identifier: MIT
// The second half of the single-instance guard: the running copy's wake-up listener.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "shell/shell.h"

namespace quillomar::single_instance {

// How long the listener waits in its one read on a connection. A peer that connects and then
// neither sends nor closes holds up later wake-ups for at most this long; its connection still
// counts as a wake-up.
inline constexpr std::chrono::seconds kWakeUpReadLimit{1};

// Starts the guard listener on a new detached thread that owns app, and returns at once. The
// thread binds address ("127.0.0.1:45981" form, address reuse on, listen queue 128) and then,
// for as long as the process lives, accepts one connection at a time, reads once (at most 16
// bytes, never examined), reveals the window "main" if there is one, and closes the connection.
// A failed bind or a malformed address ends the thread silently; accept and read errors are
// dropped. A thread that cannot be created is fatal: "failed to spawn thread", status 101.
void start_guard_listener(std::shared_ptr<shell::AppHandle> app, std::string address);

}  // namespace quillomar::single_instance
