// SPDX-License-Identifier: MIT
// The find bar of a window: searches the text of its web page.
#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;
class QWebEngineFindTextResult;
class QWebEngineView;

namespace quillomar::shell::qt {

// A small bar under the page: typing searches as one types, Enter goes to the next match and
// Shift+Enter to the previous one, the label counts the matches, Escape (or the close button)
// clears the highlights and hides the bar. Every control has an accessible name and is reached with
// Tab; the buttons work with Enter or Space. Event-loop thread only.
class FindBar : public QWidget {
  Q_OBJECT
 public:
  FindBar(QWebEngineView* view, QWidget* parent);
  // Shows the bar (hidden at first) with its text selected and the keyboard in it.
  void open();
  void close_bar();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QToolButton* make_button(const QString& name, const QString& tip);
  void find(bool backward);
  void show_result(const QWebEngineFindTextResult& result);

  QWebEngineView* view_;
  QLineEdit* input_;
  QLabel* matches_;
};

}  // namespace quillomar::shell::qt
