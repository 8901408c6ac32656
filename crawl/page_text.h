#pragma once

#include <string>
#include <string_view>

namespace vorrabine {

// Text of a page read as a browser reads it: in the page's character set, with its
// character references decoded. The scanners copy pages as raw bytes; this is for the few
// texts that are shown (the title).

// The charset parameter of a Content-Type value, in lower case and without quotes; empty
// when there is none.   `text/html; Charset="ISO-8859-1"` -> "iso-8859-1"
std::string CharsetOfContentType(std::string_view contentType);

// Bytes in a character set as UTF-8. The labels browsers take for Latin-1 ("iso-8859-1",
// "latin1", "us-ascii", "windows-1252", ...) are read as windows-1252, as browsers do; UTF-8
// labels as UTF-8; any other label the system's converter knows (iconv: "iso-8859-2",
// "koi8-r", "shift_jis", "gbk", ...). No label, or one nobody knows: UTF-8 when the bytes
// are valid UTF-8, else windows-1252. A byte that does not belong to the set becomes U+FFFD.
//   "Caf\xe9", "iso-8859-1" -> "Café"
std::string TextToUtf8(std::string_view bytes, std::string_view charset);

// UTF-8 text with its character references decoded, in one pass from left to right:
// decimal ("&#8212;") and hexadecimal ("&#x2014;") ones, with or without the closing ";",
// as HTML reads them (0, surrogates and values past U+10FFFF give U+FFFD; 128 to 159 the
// windows-1252 characters), and the named ones of the table in page_text.cpp with their
// ";" (HTML 4's 252 names, Latin-1, Greek, mathematical and typographic ones such as
// &nbsp; &mdash; &ndash; &hellip; &lsquo; &rdquo; &copy; &reg; &trade; &euro;, HTML's
// names of ASCII punctuation and some more of HTML5). An unknown name stays as written.
//   "About &#8212; Python &amp; more" -> "About — Python & more"
std::string DecodeCharacterReferences(std::string_view text);

// A page title as a browser's tab shows it: the raw bytes read in the character set,
// references decoded, runs of blanks (space, tab, line ends, form feed) made one space and
// taken off both ends, other control characters dropped.
std::string TitleText(std::string_view raw, std::string_view charset);

} // namespace vorrabine
