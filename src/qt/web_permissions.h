// SPDX-License-Identifier: MIT
#pragma once

#include "config/context.h"
#include "permissions/permission_requests.h"

class QWebEnginePage;

namespace quillomar::shell::qt {

// Applies the permission policy to a page: answers every feature permission request the page
// raises (through requests, which may ask the user), keeps the engine's script access to the
// clipboard off in every frame (platform documents use it through the page bridge), and honours
// full-screen requests of pages of the platform or the application (Escape or the page's own exit returns the window to its former state).
// Event-loop thread; requests and context outlive the page.
void apply_permissions(QWebEnginePage* page, permissions::PermissionRequests& requests,
                       const config::Context& context);

}  // namespace quillomar::shell::qt
