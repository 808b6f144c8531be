// SPDX-License-Identifier: MIT
#include "bridge/document_addresses.h"

#include <algorithm>

namespace quillomar::bridge {

// Remembers, for each webview, the page addresses of its latest documents, oldest first. Opening a
// known tag again drops its old entry and adds a new one at the end, so it counts as newest;
// beyond kPerWebview the oldest entry goes.
void DocumentAddresses::opened(const std::string& webview, const std::string& document,
                               std::vector<config::PageAddress> addresses) {
  auto& documents = webviews_[webview];
  std::erase_if(documents, [&](const Document& d) { return d.tag == document; });
  documents.push_back(Document{document, std::move(addresses)});
  if (documents.size() > kPerWebview) documents.pop_front();
}

// The answer points into the stored entry, so use it before the next opened or webview_closed,
// which may remove that entry.
const std::vector<config::PageAddress>* DocumentAddresses::find(std::string_view webview, std::string_view document) const {
  auto found = webviews_.find(webview);
  if (found == webviews_.end()) return nullptr;
  for (const Document& d : found->second) {
    if (d.tag == document) return &d.addresses;
  }
  return nullptr;
}

void DocumentAddresses::webview_closed(std::string_view webview) {
  if (auto found = webviews_.find(webview); found != webviews_.end()) webviews_.erase(found);
}

}  // namespace quillomar::bridge
