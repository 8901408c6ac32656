#pragma once

#include <string>
#include <string_view>

namespace vorrabine {

class LinkSink;

// Hands the absolute URLs in a JavaScript element's text to the sink. The text is searched
// in lower case, and the URLs arrive with scheme and host in lower case and the rest as
// written; their rewritten form goes nowhere, the
// script having been copied as it was. A URL ends at a double quote, or at a space or
// single quote when one of those stands just before a URL: from then on that byte ends
// every later URL of the same script.
//   `location = "HTTP://Example.com/A.html";` -> "http://example.com/A.html"
//   `open('www.example.com/x', 'w')`            -> "www.example.com/x"
// lowerBuffer is scratch space the caller keeps between calls.
void scanScriptUrls(std::string_view scriptText, LinkSink& sink, std::string& lowerBuffer);

} // namespace vorrabine
