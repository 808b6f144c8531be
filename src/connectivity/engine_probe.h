// SPDX-License-Identifier: MIT
// The web engine's own answer to "can the live platform be loaded", for a proxy auto-configuration:
// the engine fetches and runs the script itself, in its own processes and as it does for every
// page, so the program runs none of the network's JavaScript.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "connectivity/probe.h"
#include "shell/shell.h"

namespace quillomar::connectivity {

// An EngineProbe that asks app's shell to load live_url through the engine's network stack
// (AppHandle::check_engine_reaches) and waits at most limit for the answer: the server's answer
// is Reached, a proxy that fails is ProxyRefused, anything else (the limit included) Unreachable;
// a shell that cannot ask, or an application that has ended, answers nullopt. It holds app only
// weakly. Called on any thread but the event loop's, which carries the load out; a late answer is
// dropped.
EngineProbe engine_probe(std::shared_ptr<shell::AppHandle> app, std::string live_url,
                         std::chrono::milliseconds limit = config::kEngineReachLimit);

}  // namespace quillomar::connectivity
