// SPDX-License-Identifier: MIT
#include "qt/permission_prompt.h"

#include "qt/question_box.h"

namespace quillomar::shell::qt {

// Each question gets a message box of its own, which deletes itself once closed, so several may be
// open at once; the answer callback travels in the box's finished handler, not in this object.
PermissionPrompt::PermissionPrompt(std::function<QWidget*()> main_window, QObject* parent)
    : QObject(parent), main_window_(std::move(main_window)) {}

void PermissionPrompt::ask(const std::string& question, std::function<void(bool allowed)> answer) {
  // Enter or Escape alone never hands out a device.
  open_question(main_window_(), tr("Quillomar permission request"), QString::fromStdString(question), tr("&Allow"),
                tr("&Don't allow"), this, std::move(answer));
}

}  // namespace quillomar::shell::qt
