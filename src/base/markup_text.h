// SPDX-License-Identifier: MIT
// Text placed where a reader takes markup: HTML the program writes itself, and notification bodies
// for services that list "body-markup" (they read a small XML-like markup: bold, links, images).
// Text from a page must reach them with every character that markup gives a meaning to written as
// a reference.
#pragma once

#include <string>
#include <string_view>

namespace quillomar::base {

// text with &, <, >, " and ' written as &amp; &lt; &gt; &quot; &#39; (a numeric reference, which
// both HTML and XML read), every other byte as it is: it stays text in element content and in
// attribute values quoted either way.
std::string markup_escaped(std::string_view text);

}  // namespace quillomar::base
