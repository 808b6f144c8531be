// SPDX-License-Identifier: MIT
// The addresses the shell knew for each document of a web view at the moment the document
// announced itself. A page call is held to its document's addresses as well as to the addresses
// of the moment, so a document that is on its way out cannot borrow the address of the page that
// replaces it, however the web engine orders the switch and the document's last calls.
#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "config/url.h"

namespace quillomar::bridge {

// Event-loop thread only.
class DocumentAddresses {
 public:
  // Documents remembered per web view: the shown one and the ones before it, which may still call
  // while they unload. Older ones are forgotten, and their calls refused.
  static constexpr std::size_t kPerWebview = 64;

  // The document announced itself (again, when it is shown from the back-forward cache) while
  // the shell knew the page by these addresses. They are the shell's own, never what the page
  // says; the record of an earlier announcement of the same document is replaced.
  void opened(const std::string& webview, const std::string& document, std::vector<config::PageAddress> addresses);

  // The addresses recorded for the document; nullptr for a document that never announced itself
  // or was forgotten.
  const std::vector<config::PageAddress>* find(std::string_view webview, std::string_view document) const;

  // The web view's page is gone: its documents are forgotten.
  void webview_closed(std::string_view webview);

 private:
  struct Document {
    std::string tag;
    std::vector<config::PageAddress> addresses;
  };
  // Per web view, the most recently announced document last.
  std::map<std::string, std::deque<Document>, std::less<>> webviews_;
};

}  // namespace quillomar::bridge
