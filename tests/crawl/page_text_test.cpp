/*
 * Tests the page text helpers. CharsetOfContentType picks the charset parameter out of a
 * Content-Type value, and DecodeCharacterReferences replaces numeric and named character
 * references with UTF-8. TextToUtf8 converts bytes from a labelled character set, with a guess
 * when the label is missing or unknown. TitleText turns raw title bytes and a charset label into
 * one line of text. Expected outputs are written as UTF-8 byte escapes.
 */
#include "crawl/page_text.h"

#include <gtest/gtest.h>

namespace vorrabine {
namespace {

TEST(PageText, CharsetOfAContentType)
{
    // A capital "Charset", quotes of either kind, blanks around "=" and further parameters after
    // ";" are all accepted, and the value comes back in lower case.
    EXPECT_EQ(CharsetOfContentType("text/html; charset=ISO-8859-1"), "iso-8859-1");
    EXPECT_EQ(CharsetOfContentType("text/html;Charset=\"UTF-8\""), "utf-8");
    EXPECT_EQ(CharsetOfContentType("text/html; charset = 'koi8-r' ; q=1"), "koi8-r");
    EXPECT_EQ(CharsetOfContentType("text/html"), "");
    // The parameter name must be exactly "charset": "xcharset" does not match, and a value without
    // the parameter gives an empty string.
    EXPECT_EQ(CharsetOfContentType("text/html; xcharset=utf-8"), "");
    EXPECT_EQ(CharsetOfContentType(""), "");
}

TEST(PageText, NumericReferencesAsHtmlReadsThem)
{
    EXPECT_EQ(DecodeCharacterReferences("&#8212;"), "\xe2\x80\x94");
    EXPECT_EQ(DecodeCharacterReferences("&#x2014;&#X2014;&#x2014"), "\xe2\x80\x94\xe2\x80\x94\xe2\x80\x94");
    // A numeric reference ends at its first non-digit, so "&#65" followed by "b" yields "A" and
    // then the "b".
    EXPECT_EQ(DecodeCharacterReferences("a&#65b"), "aAb") << "the \";\" may be left out";
    EXPECT_EQ(DecodeCharacterReferences("&#x1F600;"), "\xf0\x9f\x98\x80");
    EXPECT_EQ(DecodeCharacterReferences("&#128;&#x97;&#129;"), "\xe2\x82\xac\xe2\x80\x94\xc2\x81");
    // Zero, a surrogate, a value past the Unicode range and a number too large for any integer
    // each give the same three-byte replacement instead of failing.
    EXPECT_EQ(DecodeCharacterReferences("&#0;&#xD800;&#x110000;&#99999999999999;"),
              "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd");
    EXPECT_EQ(DecodeCharacterReferences("&#;&#x;&#"), "&#;&#x;&#") << "no digits, no reference";
}

TEST(PageText, NamedReferencesOfTheTable)
{
    EXPECT_EQ(DecodeCharacterReferences("&amp;&lt;&gt;&quot;&apos;"), "&<>\"'");
    EXPECT_EQ(DecodeCharacterReferences("&nbsp;&copy;&reg;&trade;&euro;&pound;&yen;&sect;&deg;&middot;"),
              "\xc2\xa0\xc2\xa9\xc2\xae\xe2\x84\xa2\xe2\x82\xac\xc2\xa3\xc2\xa5\xc2\xa7\xc2\xb0\xc2\xb7");
    EXPECT_EQ(DecodeCharacterReferences("&mdash;&ndash;&hellip;&lsquo;&rsquo;&ldquo;&rdquo;&laquo;&raquo;&bull;"),
              "\xe2\x80\x94\xe2\x80\x93\xe2\x80\xa6\xe2\x80\x98\xe2\x80\x99\xe2\x80\x9c\xe2\x80\x9d\xc2\xab\xc2\xbb"
              "\xe2\x80\xa2");
    EXPECT_EQ(DecodeCharacterReferences("&Auml;&auml;&szlig;&eacute;&Eacute;&ntilde;&oslash;&yuml;&thorn;&THORN;"),
              "\xc3\x84\xc3\xa4\xc3\x9f\xc3\xa9\xc3\x89\xc3\xb1\xc3\xb8\xc3\xbf\xc3\xbe\xc3\x9e");
    EXPECT_EQ(DecodeCharacterReferences("&alpha;&Omega;&rarr;&le;&infin;&hearts;&check;&colon;&lpar;&rpar;"),
              "\xce\xb1\xce\xa9\xe2\x86\x92\xe2\x89\xa4\xe2\x88\x9e\xe2\x99\xa5\xe2\x9c\x93:()");
    // Some names are also known in upper case, as with these two, unlike "&Mdash;" below.
    EXPECT_EQ(DecodeCharacterReferences("&AMP;&COPY;"), "&\xc2\xa9");
    // Names are matched in their own case and need their ";"; what is not known stays.
    EXPECT_EQ(DecodeCharacterReferences("&Mdash; &mdash &bogus; & x &;"), "&Mdash; &mdash &bogus; & x &;");
    // One pass: what a reference gives is not read again.
    EXPECT_EQ(DecodeCharacterReferences("&amp;amp; &#38;lt;"), "&amp; &lt;");
}

TEST(PageText, CharacterSets)
{
    EXPECT_EQ(TextToUtf8("Caf\xe9", "ISO-8859-1"), "Caf\xc3\xa9");
    EXPECT_EQ(TextToUtf8("\x80\x93\x94", "windows-1252"), "\xe2\x82\xac\xe2\x80\x9c\xe2\x80\x9d");
    EXPECT_EQ(TextToUtf8("\x80", "latin1"), "\xe2\x82\xac") << "Latin-1 is read as windows-1252";
    EXPECT_EQ(TextToUtf8("\xa4", "iso-8859-15"), "\xe2\x82\xac");
    // Multi-byte sets are converted too: two input bytes of Shift_JIS or of GB2312 become one
    // three-byte character.
    EXPECT_EQ(TextToUtf8("\x82\xa0", "shift_jis"), "\xe3\x81\x82");
    EXPECT_EQ(TextToUtf8("\xc4\xe3", "gb2312"), "\xe4\xbd\xa0");
    // UTF-8 stays, a stray byte in it becomes U+FFFD.
    EXPECT_EQ(TextToUtf8("Caf\xc3\xa9", "utf-8"), "Caf\xc3\xa9");
    EXPECT_EQ(TextToUtf8("Caf\xe9!", "UTF-8"), "Caf\xef\xbf\xbd!");
    // A byte not in the set.
    EXPECT_EQ(TextToUtf8("a\x80z", "iso-8859-7-nonsense"),
              "a\xe2\x82\xac"
              "z")
        << "unknown label: guessed";
    // Under the us-ascii label a byte above 127 is still converted, not replaced, so that label is
    // not applied strictly.
    EXPECT_EQ(TextToUtf8("\xff", "us-ascii"), "\xc3\xbf");
    // No label or an unknown one: UTF-8 when the bytes are UTF-8, else windows-1252.
    EXPECT_EQ(TextToUtf8("Caf\xc3\xa9", ""), "Caf\xc3\xa9");
    EXPECT_EQ(TextToUtf8("Caf\xe9", ""), "Caf\xc3\xa9");
    // These three bytes look like one UTF-8 sequence but encode a surrogate, so they fail the
    // UTF-8 check and the fallback converts each byte on its own.
    EXPECT_EQ(TextToUtf8("\xed\xa0\x80", ""), "\xc3\xad\xc2\xa0\xe2\x82\xac") << "a surrogate is no UTF-8";
    // A label shaped like a path, or one with a suffix after "//", must not break conversion:
    // plain ASCII comes through unchanged.
    EXPECT_EQ(TextToUtf8("x", "../../etc/passwd"), "x");
    EXPECT_EQ(TextToUtf8("x", "utf-8//TRANSLIT"), "x");
}

TEST(PageText, TitleTextAsATabShowsIt)
{
    EXPECT_EQ(TitleText("About these documents &#8212; Python 3.11.2 documentation", ""),
              "About these documents \xe2\x80\x94 Python 3.11.2 documentation");
    // Runs of spaces, tabs, line ends, form feeds and a decoded "&#10;" each collapse to one
    // space, and both ends are trimmed.
    EXPECT_EQ(TitleText("\n\t  Two \r\n  lines &#10; here \f", ""), "Two lines here");
    // Control characters, whether raw like 0x7f or produced by a reference like "&#1;", are
    // dropped without leaving a space.
    EXPECT_EQ(TitleText("a&#1;b\x7f"
                        "c",
                        ""),
              "abc");
    // In one call the raw 8-bit letters are read in the given charset and "&ndash;" is decoded, so
    // the whole title comes out as UTF-8.
    EXPECT_EQ(TitleText("Caf\xe9 &ndash; cr\xe8me", "iso-8859-1"), "Caf\xc3\xa9 \xe2\x80\x93 cr\xc3\xa8me");
    EXPECT_EQ(TitleText("a&nbsp;b", ""),
              "a\xc2\xa0"
              "b")
        << "a no-break space is no blank";
    EXPECT_EQ(TitleText("", "utf-8"), "");
}

} // namespace
} // namespace vorrabine
