// SPDX-License-Identifier: MIT
// Text shown where a reader takes markup: notification services that list "body-markup" read the
// body as a small XML-like markup (bold, links, images), so text from a page must reach them with
// every character that markup gives a meaning to written as an entity.
#pragma once

#include <string>
#include <string_view>

namespace quillomar::base {

// text with &, <, >, " and ' written as &amp; &lt; &gt; &quot; &apos;; every other byte as it is.
std::string markup_escaped(std::string_view text);

}  // namespace quillomar::base
