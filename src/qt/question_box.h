// SPDX-License-Identifier: MIT
// The program's yes-or-no question to the user, in a message box that never blocks.
#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPushButton>
#include <QString>
#include <functional>
#include <utility>

namespace quillomar::shell::qt {

// Opens a question box over parent (window-modal; application-modal without a parent) and
// returns at once. The text is shown as plain text, whatever it holds. Enter and Escape alone
// answer no, as does closing the box; answer runs once, with the user's choice, unless context
// is gone by then. The box deletes itself when it closes. Event-loop thread.
inline void open_question(QWidget* parent, const QString& title, const QString& text, const QString& yes,
                          const QString& no, QObject* context, std::function<void(bool yes)> answer) {
  auto* box = new QMessageBox(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
  box->setTextFormat(Qt::PlainText);
  QPushButton* accept = box->addButton(yes, QMessageBox::AcceptRole);
  QPushButton* refuse = box->addButton(no, QMessageBox::RejectRole);
  box->setDefaultButton(refuse);
  box->setEscapeButton(refuse);
  box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
  box->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(box, &QMessageBox::finished, context, [box, accept, answer = std::move(answer)] {
    answer(box->clickedButton() == accept);
  });
  box->open();
}

}  // namespace quillomar::shell::qt
