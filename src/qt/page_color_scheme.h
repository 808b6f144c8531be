// SPDX-License-Identifier: MIT
// A page's prefers-color-scheme after the web engine has started.
#pragma once

#include <QObject>
#include <QPointer>

#include "appearance/color_scheme.h"

class QWebEnginePage;

namespace quillomar::shell::qt {

// The engine takes the colour scheme from its command line once, as it starts; a later change of
// the desktop's scheme reaches the page's documents (matchMedia, CSS media queries, present and
// later ones) through the engine's own emulation of prefers-color-scheme, which its developer
// tools protocol offers: a hidden developer tools page of this page's, made at the first change
// that differs from the engine's start. Of the front end only its document loads, none of its
// code (so it never enables the debugger, the network log or anything else); the only message that
// reaches the engine is this program's emulation of the scheme.
//
// While developer tools that the user opened hold the page, apply does nothing (their own
// rendering settings emulate the scheme); the next apply after they are closed takes the page back.
// Event-loop thread; lives as a child of the page.
class PageColorScheme : public QObject {
  Q_OBJECT
 public:
  PageColorScheme(QWebEnginePage* page, appearance::ColorScheme engine_scheme);

  void apply(appearance::ColorScheme scheme);

 private:
  void attach();
  void send();

  QWebEnginePage* page_;
  appearance::ColorScheme engine_scheme_;
  appearance::ColorScheme wanted_;
  QPointer<QWebEnginePage> tools_;
  bool ready_ = false;
};

// True for the hidden page above, which is no developer tools of the user's.
bool is_color_scheme_tools(const QWebEnginePage* page);

}  // namespace quillomar::shell::qt
