// SPDX-License-Identifier: MIT
#pragma once

#include <QLabel>
#include <QTimer>

namespace quillomar::shell::qt {

// A short text over the top middle of its parent window (the zoom level while it changes). It takes
// no input and no focus, so the page under it goes on as before, and it goes away by itself.
// Event-loop thread only.
class BriefOverlay : public QLabel {
  Q_OBJECT
 public:
  explicit BriefOverlay(QWidget* parent);
  // Shows text for about a second and a half from now, in place of a text still shown.
  void show_text(const QString& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void place();
  QTimer timer_;
};

}  // namespace quillomar::shell::qt
