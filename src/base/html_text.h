// SPDX-License-Identifier: MIT
// Text placed into HTML the program writes itself.
#pragma once

#include <string>
#include <string_view>

namespace quillomar::html {

// text with the five characters that HTML gives a meaning replaced by their references (&amp;
// &lt; &gt; &quot; &#39;), so it stays text in element content and in attribute values quoted
// either way.
std::string escape(std::string_view text);

}  // namespace quillomar::html
