// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <functional>
#include <string>

#include "permissions/permission_requests.h"

class QWidget;

namespace quillomar::shell::qt {

// Asks the user in a small window-modal message box over the main window: the question, and
// Allow / Don't allow. Closing the box without a choice counts as Don't allow. Does not block:
// the answer comes from the box's finished signal. Event-loop thread only.
class PermissionPrompt : public QObject, public permissions::Prompt {
  Q_OBJECT
 public:
  // main_window answers the window to put the box over; without one the box stands alone.
  PermissionPrompt(std::function<QWidget*()> main_window, QObject* parent);
  void ask(const std::string& question, std::function<void(bool allowed)> answer) override;

 private:
  std::function<QWidget*()> main_window_;
};

}  // namespace quillomar::shell::qt
