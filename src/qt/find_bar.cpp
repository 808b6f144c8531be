// SPDX-License-Identifier: MIT
#include "qt/find_bar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QToolButton>
#include <QWebEngineFindTextResult>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace quillomar::shell::qt {

// Searches the view's page while the user types and shows which match is active. Typing, the arrow
// buttons and Enter all lead to find(), which hands the text to the page; the count comes back
// later through findTextFinished to show_result(). The field and the buttons share eventFilter()
// for Enter. The bar starts hidden: open() shows it and searches again for text left in the field,
// and close_bar() clears the highlights and gives the keyboard back to the view.
FindBar::FindBar(QWebEngineView* view, QWidget* parent)
    : QWidget(parent), view_(view), input_(new QLineEdit(this)), matches_(new QLabel(this)) {
  // As tall as its line, however tall the window: the page keeps the rest.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  input_->setPlaceholderText(tr("Find in page"));
  input_->setAccessibleName(tr("Find in page"));
  input_->setClearButtonEnabled(true);
  input_->installEventFilter(this);
  // The buttons show an arrow or a sign; their names say what they do.
  auto* previous = make_button(tr("Previous match"), tr("Previous match (Shift+Enter)"));
  previous->setArrowType(Qt::UpArrow);
  auto* next = make_button(tr("Next match"), tr("Next match (Enter)"));
  next->setArrowType(Qt::DownArrow);
  auto* close = make_button(tr("Close find bar"), tr("Close (Escape)"));
  close->setText(QStringLiteral("\u2715"));
  close->setAutoRaise(true);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(6, 4, 6, 4);
  layout->addWidget(input_, 1);
  layout->addWidget(matches_);
  layout->addWidget(previous);
  layout->addWidget(next);
  layout->addWidget(close);

  connect(input_, &QLineEdit::textChanged, this, [this] { find(false); });
  connect(previous, &QToolButton::clicked, this, [this] { find(true); });
  connect(next, &QToolButton::clicked, this, [this] { find(false); });
  connect(close, &QToolButton::clicked, this, &FindBar::close_bar);
  connect(view_->page(), &QWebEnginePage::findTextFinished, this, &FindBar::show_result);
  // Escape anywhere in the bar closes it.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  // Limited to the bar and its children, so Escape still reaches the page while the keyboard is
  // there.
  escape->setContext(Qt::WidgetWithChildrenShortcut);
  connect(escape, &QShortcut::activated, this, &FindBar::close_bar);
  hide();
}

QToolButton* FindBar::make_button(const QString& name, const QString& tip) {
  auto* button = new QToolButton(this);
  button->setAccessibleName(name);
  button->setToolTip(tip);
  // Tab reaches it (a click leaves the keyboard in the field); Enter presses it as Space does.
  button->setFocusPolicy(Qt::TabFocus);
  button->installEventFilter(this);
  return button;
}

void FindBar::open() {
  show();
  input_->setFocus(Qt::ShortcutFocusReason);
  input_->selectAll();
  // Closing cleared the highlights but left the text, and unchanged text sends no textChanged, so
  // the search has to be started here.
  if (!input_->text().isEmpty()) find(false);
}

void FindBar::close_bar() {
  view_->page()->findText(QString());  // clears the highlights
  matches_->clear();
  hide();
  view_->setFocus(Qt::OtherFocusReason);
}

bool FindBar::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      if (watched == input_) {
        // Shift makes the search go backward. Answering true keeps the key from the field, which
        // would otherwise handle Enter as well.
        find(key->modifiers().testFlag(Qt::ShiftModifier));
        return true;
      }
      if (auto* button = qobject_cast<QToolButton*>(watched)) {
        // Goes through the button's own clicked signal, so Enter does just what a mouse click
        // does, with the button shown pressed.
        button->animateClick();
        return true;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

void FindBar::find(bool backward) {
  const QString text = input_->text();
  // An emptied field ends the search: the empty text removes the highlights, and the old count
  // goes with them.
  if (text.isEmpty()) {
    view_->page()->findText(QString());
    matches_->clear();
    return;
  }
  view_->page()->findText(text, backward ? QWebEnginePage::FindBackward : QWebEnginePage::FindFlags());
}

void FindBar::show_result(const QWebEngineFindTextResult& result) {
  // A result can arrive after the field was emptied; without this check it would write a count or
  // "No matches" beside an empty field.
  if (input_->text().isEmpty()) return;
  if (result.numberOfMatches() == 0) {
    matches_->setText(tr("No matches"));
  } else {
    matches_->setText(tr("%1 of %2").arg(result.activeMatch()).arg(result.numberOfMatches()));
  }
}

}  // namespace quillomar::shell::qt
