// SPDX-License-Identifier: MIT
#include "qt/permission_prompt.h"

#include <QMessageBox>
#include <QPushButton>

namespace quillomar::shell::qt {

// Each question gets a message box of its own, which deletes itself once closed, so several may be
// open at once; the answer callback travels in the box's finished handler, not in this object.
PermissionPrompt::PermissionPrompt(std::function<QWidget*()> main_window, QObject* parent)
    : QObject(parent), main_window_(std::move(main_window)) {}

void PermissionPrompt::ask(const std::string& question, std::function<void(bool allowed)> answer) {
  QWidget* parent = main_window_();
  auto* box = new QMessageBox(QMessageBox::Question, tr("Quillomar permission request"),
                              QString::fromStdString(question), QMessageBox::NoButton, parent);
  QPushButton* allow = box->addButton(tr("&Allow"), QMessageBox::AcceptRole);
  QPushButton* deny = box->addButton(tr("&Don't allow"), QMessageBox::RejectRole);
  // Enter or Escape alone never hands out a device.
  box->setDefaultButton(deny);
  box->setEscapeButton(deny);
  // Window modality needs a parent to block; without a main window the box blocks the whole
  // application instead.
  box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
  box->setAttribute(Qt::WA_DeleteOnClose);
  // The prompt is the connection's context: once it is destroyed, a box still open no longer calls
  // answer.
  connect(box, &QMessageBox::finished, this, [box, allow, answer = std::move(answer)] {
    answer(box->clickedButton() == allow);
  });
  box->open();
}

}  // namespace quillomar::shell::qt
