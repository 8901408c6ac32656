/*
 * Turns raw page bytes into UTF-8 text. TextToUtf8 chooses a decoding from a charset label, and
 * DecodeCharacterReferences replaces HTML numeric and named references. TitleText chains the two
 * and collapses white space to give a page title. CharsetOfContentType extracts the label from a
 * Content-Type value. Windows-1252 is decoded here by table, other sets go through the system
 * iconv, and bytes iconv rejects become U+FFFD.
 */
#include "crawl/page_text.h"

#include "crawl/scan_ascii.h"
#include "output/text_encoding.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <iconv.h>
#include <optional>

namespace vorrabine {
namespace {

constexpr char32_t Replacement = 0xFFFD;

// One row of the sorted table: a case-sensitive name without its "&" and ";", and the code point
// it decodes to.
struct NamedReference {
    std::string_view name;
    char32_t code;
};

// The named references decoded: HTML 4's 252 (Latin-1, symbols and Greek, the special
// ones), HTML's names of ASCII punctuation and a few more of HTML5 that titles use (the
// whole HTML5 list has over 2000 names). In byte order of the names, for a binary search.
constexpr NamedReference NamedReferences[] = {
    {"AElig", 0xC6},
    {"AMP", 0x26},
    {"Aacute", 0xC1},
    {"Acirc", 0xC2},
    {"Agrave", 0xC0},
    {"Alpha", 0x391},
    {"Aring", 0xC5},
    {"Atilde", 0xC3},
    {"Auml", 0xC4},
    {"Beta", 0x392},
    {"COPY", 0xA9},
    {"Ccedil", 0xC7},
    {"Chi", 0x3A7},
    {"Dagger", 0x2021},
    {"Darr", 0x21A1},
    {"Delta", 0x394},
    {"DiacriticalGrave", 0x60},
    {"DownArrow", 0x2193},
    {"ETH", 0xD0},
    {"Eacute", 0xC9},
    {"Ecirc", 0xCA},
    {"Egrave", 0xC8},
    {"Epsilon", 0x395},
    {"Eta", 0x397},
    {"Euml", 0xCB},
    {"GT", 0x3E},
    {"Gamma", 0x393},
    {"Hat", 0x5E},
    {"Iacute", 0xCD},
    {"Icirc", 0xCE},
    {"Igrave", 0xCC},
    {"Iota", 0x399},
    {"Iuml", 0xCF},
    {"Kappa", 0x39A},
    {"LT", 0x3C},
    {"Lambda", 0x39B},
    {"Larr", 0x219E},
    {"LeftArrow", 0x2190},
    {"Mu", 0x39C},
    {"NewLine", 0xA},
    {"NonBreakingSpace", 0xA0},
    {"Ntilde", 0xD1},
    {"Nu", 0x39D},
    {"OElig", 0x152},
    {"Oacute", 0xD3},
    {"Ocirc", 0xD4},
    {"Ograve", 0xD2},
    {"Omega", 0x3A9},
    {"Omicron", 0x39F},
    {"Oslash", 0xD8},
    {"Otilde", 0xD5},
    {"Ouml", 0xD6},
    {"Phi", 0x3A6},
    {"Pi", 0x3A0},
    {"Prime", 0x2033},
    {"Psi", 0x3A8},
    {"QUOT", 0x22},
    {"REG", 0xAE},
    {"Rarr", 0x21A0},
    {"Rho", 0x3A1},
    {"RightArrow", 0x2192},
    {"Scaron", 0x160},
    {"Sigma", 0x3A3},
    {"THORN", 0xDE},
    {"TRADE", 0x2122},
    {"Tab", 0x9},
    {"Tau", 0x3A4},
    {"Theta", 0x398},
    {"Uacute", 0xDA},
    {"Uarr", 0x219F},
    {"Ucirc", 0xDB},
    {"Ugrave", 0xD9},
    {"UnderBar", 0x5F},
    {"UpArrow", 0x2191},
    {"Upsilon", 0x3A5},
    {"Uuml", 0xDC},
    {"VerticalLine", 0x7C},
    {"Xi", 0x39E},
    {"Yacute", 0xDD},
    {"Yuml", 0x178},
    {"ZeroWidthSpace", 0x200B},
    {"Zeta", 0x396},
    {"aacute", 0xE1},
    {"acirc", 0xE2},
    {"acute", 0xB4},
    {"aelig", 0xE6},
    {"agrave", 0xE0},
    {"alefsym", 0x2135},
    {"alpha", 0x3B1},
    {"amp", 0x26},
    {"and", 0x2227},
    {"ang", 0x2220},
    {"apos", 0x27},
    {"approx", 0x2248},
    {"aring", 0xE5},
    {"ast", 0x2A},
    {"asymp", 0x2248},
    {"atilde", 0xE3},
    {"auml", 0xE4},
    {"bdquo", 0x201E},
    {"beta", 0x3B2},
    {"bigstar", 0x2605},
    {"blacksquare", 0x25AA},
    {"brvbar", 0xA6},
    {"bsol", 0x5C},
    {"bull", 0x2022},
    {"bullet", 0x2022},
    {"cap", 0x2229},
    {"caret", 0x2041},
    {"ccedil", 0xE7},
    {"cedil", 0xB8},
    {"cent", 0xA2},
    {"centerdot", 0xB7},
    {"check", 0x2713},
    {"checkmark", 0x2713},
    {"chi", 0x3C7},
    {"cir", 0x25CB},
    {"circ", 0x2C6},
    {"clubs", 0x2663},
    {"clubsuit", 0x2663},
    {"colon", 0x3A},
    {"comma", 0x2C},
    {"commat", 0x40},
    {"compfn", 0x2218},
    {"cong", 0x2245},
    {"copy", 0xA9},
    {"copysr", 0x2117},
    {"crarr", 0x21B5},
    {"cross", 0x2717},
    {"cup", 0x222A},
    {"curren", 0xA4},
    {"dArr", 0x21D3},
    {"dagger", 0x2020},
    {"darr", 0x2193},
    {"dash", 0x2010},
    {"deg", 0xB0},
    {"delta", 0x3B4},
    {"dharr", 0x21C2},
    {"diamondsuit", 0x2666},
    {"diams", 0x2666},
    {"div", 0xF7},
    {"divide", 0xF7},
    {"dollar", 0x24},
    {"dot", 0x2D9},
    {"downarrow", 0x2193},
    {"eacute", 0xE9},
    {"ecirc", 0xEA},
    {"egrave", 0xE8},
    {"empty", 0x2205},
    {"emptyset", 0x2205},
    {"emsp", 0x2003},
    {"ensp", 0x2002},
    {"epsilon", 0x3B5},
    {"equals", 0x3D},
    {"equiv", 0x2261},
    {"eta", 0x3B7},
    {"eth", 0xF0},
    {"euml", 0xEB},
    {"euro", 0x20AC},
    {"excl", 0x21},
    {"exist", 0x2203},
    {"female", 0x2640},
    {"flat", 0x266D},
    {"fnof", 0x192},
    {"forall", 0x2200},
    {"frac12", 0xBD},
    {"frac14", 0xBC},
    {"frac34", 0xBE},
    {"frasl", 0x2044},
    {"gamma", 0x3B3},
    {"ge", 0x2265},
    {"geq", 0x2265},
    {"grave", 0x60},
    {"gt", 0x3E},
    {"hArr", 0x21D4},
    {"hairsp", 0x200A},
    {"half", 0xBD},
    {"harr", 0x2194},
    {"hearts", 0x2665},
    {"heartsuit", 0x2665},
    {"hellip", 0x2026},
    {"hookleftarrow", 0x21A9},
    {"hookrightarrow", 0x21AA},
    {"horbar", 0x2015},
    {"hyphen", 0x2010},
    {"iacute", 0xED},
    {"icirc", 0xEE},
    {"iexcl", 0xA1},
    {"igrave", 0xEC},
    {"image", 0x2111},
    {"infin", 0x221E},
    {"int", 0x222B},
    {"iota", 0x3B9},
    {"iquest", 0xBF},
    {"isin", 0x2208},
    {"iuml", 0xEF},
    {"kappa", 0x3BA},
    {"lArr", 0x21D0},
    {"lambda", 0x3BB},
    {"lang", 0x27E8},
    {"laquo", 0xAB},
    {"larr", 0x2190},
    {"larrb", 0x21E4},
    {"lbrace", 0x7B},
    {"lbrack", 0x5B},
    {"lceil", 0x2308},
    {"lcub", 0x7B},
    {"ldquo", 0x201C},
    {"ldquor", 0x201E},
    {"le", 0x2264},
    {"leftarrow", 0x2190},
    {"leq", 0x2264},
    {"lfloor", 0x230A},
    {"longleftarrow", 0x27F5},
    {"longrightarrow", 0x27F6},
    {"lowast", 0x2217},
    {"lowbar", 0x5F},
    {"loz", 0x25CA},
    {"lpar", 0x28},
    {"lrm", 0x200E},
    {"lsaquo", 0x2039},
    {"lsqb", 0x5B},
    {"lsquo", 0x2018},
    {"lsquor", 0x201A},
    {"lt", 0x3C},
    {"macr", 0xAF},
    {"male", 0x2642},
    {"malt", 0x2720},
    {"mapsto", 0x21A6},
    {"mdash", 0x2014},
    {"micro", 0xB5},
    {"midast", 0x2A},
    {"middot", 0xB7},
    {"minus", 0x2212},
    {"mldr", 0x2026},
    {"mu", 0x3BC},
    {"nabla", 0x2207},
    {"natural", 0x266E},
    {"nbsp", 0xA0},
    {"ncong", 0x2247},
    {"ndash", 0x2013},
    {"ne", 0x2260},
    {"nexist", 0x2204},
    {"ni", 0x220B},
    {"nldr", 0x2025},
    {"not", 0xAC},
    {"notin", 0x2209},
    {"nsub", 0x2284},
    {"nsube", 0x2288},
    {"nsup", 0x2285},
    {"ntilde", 0xF1},
    {"nu", 0x3BD},
    {"num", 0x23},
    {"numsp", 0x2007},
    {"oacute", 0xF3},
    {"ocirc", 0xF4},
    {"oelig", 0x153},
    {"ograve", 0xF2},
    {"oline", 0x203E},
    {"omega", 0x3C9},
    {"omicron", 0x3BF},
    {"ominus", 0x2296},
    {"oplus", 0x2295},
    {"or", 0x2228},
    {"ordf", 0xAA},
    {"ordm", 0xBA},
    {"oslash", 0xF8},
    {"otilde", 0xF5},
    {"otimes", 0x2297},
    {"ouml", 0xF6},
    {"para", 0xB6},
    {"part", 0x2202},
    {"percnt", 0x25},
    {"period", 0x2E},
    {"permil", 0x2030},
    {"perp", 0x22A5},
    {"pertenk", 0x2031},
    {"phi", 0x3C6},
    {"phone", 0x260E},
    {"pi", 0x3C0},
    {"piv", 0x3D6},
    {"plus", 0x2B},
    {"plusmn", 0xB1},
    {"pm", 0xB1},
    {"pound", 0xA3},
    {"prime", 0x2032},
    {"prod", 0x220F},
    {"prop", 0x221D},
    {"psi", 0x3C8},
    {"puncsp", 0x2008},
    {"quest", 0x3F},
    {"quot", 0x22},
    {"rArr", 0x21D2},
    {"radic", 0x221A},
    {"rang", 0x27E9},
    {"raquo", 0xBB},
    {"rarr", 0x2192},
    {"rarrb", 0x21E5},
    {"rbrace", 0x7D},
    {"rbrack", 0x5D},
    {"rceil", 0x2309},
    {"rcub", 0x7D},
    {"rdquo", 0x201D},
    {"rdquor", 0x201D},
    {"real", 0x211C},
    {"rect", 0x25AD},
    {"reg", 0xAE},
    {"rfloor", 0x230B},
    {"rho", 0x3C1},
    {"rightarrow", 0x2192},
    {"rlm", 0x200F},
    {"rpar", 0x29},
    {"rsaquo", 0x203A},
    {"rsqb", 0x5D},
    {"rsquo", 0x2019},
    {"rsquor", 0x2019},
    {"sbquo", 0x201A},
    {"scaron", 0x161},
    {"sdot", 0x22C5},
    {"sect", 0xA7},
    {"semi", 0x3B},
    {"sharp", 0x266F},
    {"shy", 0xAD},
    {"sigma", 0x3C3},
    {"sigmaf", 0x3C2},
    {"sim", 0x223C},
    {"sol", 0x2F},
    {"spades", 0x2660},
    {"spadesuit", 0x2660},
    {"squ", 0x25A1},
    {"square", 0x25A1},
    {"star", 0x2606},
    {"starf", 0x2605},
    {"sub", 0x2282},
    {"sube", 0x2286},
    {"sum", 0x2211},
    {"sung", 0x266A},
    {"sup", 0x2283},
    {"sup1", 0xB9},
    {"sup2", 0xB2},
    {"sup3", 0xB3},
    {"supe", 0x2287},
    {"szlig", 0xDF},
    {"tau", 0x3C4},
    {"there4", 0x2234},
    {"theta", 0x3B8},
    {"thetasym", 0x3D1},
    {"thinsp", 0x2009},
    {"thorn", 0xFE},
    {"tilde", 0x2DC},
    {"times", 0xD7},
    {"trade", 0x2122},
    {"uArr", 0x21D1},
    {"uacute", 0xFA},
    {"uarr", 0x2191},
    {"ucirc", 0xFB},
    {"ugrave", 0xF9},
    {"uml", 0xA8},
    {"uparrow", 0x2191},
    {"upsih", 0x3D2},
    {"upsilon", 0x3C5},
    {"uuml", 0xFC},
    {"vArr", 0x21D5},
    {"varr", 0x2195},
    {"verbar", 0x7C},
    {"vert", 0x7C},
    {"weierp", 0x2118},
    {"xi", 0x3BE},
    {"yacute", 0xFD},
    {"yen", 0xA5},
    {"yuml", 0xFF},
    {"zeta", 0x3B6},
    {"zwj", 0x200D},
    {"zwnj", 0x200C},
};

// What the bytes 0x80 to 0x9F stand for in windows-1252, which is also what numeric
// references to them mean in HTML; 0 where the byte stands for itself.
constexpr std::array<char16_t, 32> Windows1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// The labels browsers read as windows-1252 (the WHATWG Encoding Standard's list).
constexpr std::string_view Windows1252Labels[] = {
    "ansi_x3.4-1968", "ascii",        "cp1252",   "cp819",      "csisolatin1",     "ibm819", "iso-8859-1",
    "iso-ir-100",     "iso8859-1",    "iso88591", "iso_8859-1", "iso_8859-1:1987", "l1",     "latin1",
    "us-ascii",       "windows-1252", "x-cp1252",
};

// UTF-8 labels, and the UTF-16 ones, which a page scanned byte by byte cannot be in and
// which browsers also take for UTF-8 when a page names them in a meta element.
constexpr std::string_view Utf8Labels[] = {
    "unicode-1-1-utf-8", "unicode11utf8", "unicode20utf8", "utf-8", "utf8",      "x-unicode20utf8", "utf-16",
    "utf-16le",          "utf-16be",      "unicode",       "ucs-2", "csunicode", "iso-10646-ucs-2", "unicodefeff",
};

// Labels whose set browsers read as a larger one, in the converter's name for it.
struct LabelAlias {
    std::string_view label;
    const char* set;
};
// Looked up with a trimmed, lowercase label. The set string goes to iconv_open in place of the
// label.
constexpr LabelAlias LabelAliases[] = {
    {"gb2312", "GBK"},           {"gb_2312", "GBK"},        {"gb_2312-80", "GBK"},    {"chinese", "GBK"},
    {"csgb2312", "GBK"},         {"iso-ir-58", "GBK"},      {"x-gbk", "GBK"},         {"shift_jis", "CP932"},
    {"shift-jis", "CP932"},      {"sjis", "CP932"},         {"x-sjis", "CP932"},      {"ms_kanji", "CP932"},
    {"ms932", "CP932"},          {"windows-31j", "CP932"},  {"csshiftjis", "CP932"},  {"euc-kr", "CP949"},
    {"ks_c_5601-1987", "CP949"}, {"korean", "CP949"},       {"windows-949", "CP949"}, {"big5", "BIG5-HKSCS"},
    {"x-x-big5", "BIG5-HKSCS"},  {"cn-big5", "BIG5-HKSCS"}, {"csbig5", "BIG5-HKSCS"}, {"iso-8859-9", "CP1254"},
    {"latin5", "CP1254"},        {"l5", "CP1254"},          {"tis-620", "CP874"},     {"iso-8859-11", "CP874"},
};

// Maps each byte to one code point. Bytes 0x80 to 0x9F with a non-zero Windows1252High entry take
// that entry; every other byte, the table's holes included, maps to its own value, as in Latin-1.
// The reserve fits mostly-ASCII text, and longer output simply grows the string.
std::string windows1252ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 && byte <= 0x9F && Windows1252High[byte - 0x80] != 0)
            AppendUtf8(out, Windows1252High[byte - 0x80]);
        else
            AppendUtf8(out, byte);
    }
    return out;
}

// Through the system's converter; none when it does not know the set.
std::optional<std::string> convertToUtf8(std::string_view bytes, const char* set)
{
    // An unknown set fails here, and the caller then tries another decoding.
    iconv_t converter = iconv_open("UTF-8", set);
    // iconv_open reports failure as (iconv_t)-1.
    if (converter == reinterpret_cast<iconv_t>(-1)) // NOLINT(performance-no-int-to-ptr)
        return std::nullopt;
    std::string out;
    out.reserve(bytes.size() * 2);
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char buffer[1024];
    // Each round converts into the 1 KiB buffer and appends whatever was produced, even if iconv
    // stopped early. E2BIG only means the buffer filled, so the loop goes on from the pointers
    // iconv advanced.
    while (inLeft > 0) {
        char* next = buffer;
        std::size_t room = sizeof buffer;
        const std::size_t done = iconv(converter, &in, &inLeft, &next, &room);
        out.append(buffer, static_cast<std::size_t>(next - buffer));
        // For any other error, one U+FFFD stands for the offending byte, which is skipped. The
        // shift state is reset so decoding resumes at the next byte.
        if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
            // A byte that does not belong to the set, or a sequence cut off at the end.
            AppendUtf8(out, Replacement);
            ++in;
            --inLeft;
            iconv(converter, nullptr, nullptr, nullptr, nullptr);
        }
    }
    // The end of a shift state.
    char* next = buffer;
    std::size_t room = sizeof buffer;
    iconv(converter, nullptr, nullptr, &next, &room);
    out.append(buffer, static_cast<std::size_t>(next - buffer));
    iconv_close(converter);
    return out;
}

// Trims ASCII white space at both ends and lowercases, so " UTF-8 " and "utf-8" match the same
// list entry.
std::string normalisedLabel(std::string_view label)
{
    while (!label.empty() && scan_ascii::isSpace(label.front()))
        label.remove_prefix(1);
    while (!label.empty() && scan_ascii::isSpace(label.back()))
        label.remove_suffix(1);
    std::string out;
    scan_ascii::assignLower(out, label);
    return out;
}

// A label that can only name a character set: letters, digits and ".:_-", not too long.
// Anything else (a "/", which the converter would take for options) is no label.
bool plausibleLabel(std::string_view label)
{
    // Expects a label already lowercased by normalisedLabel, since upper-case letters fail the
    // check. The 40-byte cap and the character set limit what reaches iconv_open.
    return !label.empty() && label.size() <= 40 && std::all_of(label.begin(), label.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == ':' || c == '_' || c == '-';
    });
}

template <typename List>
bool listed(const List& list, std::string_view label)
{
    // Exact, linear match.
    return std::find(std::begin(list), std::end(list), label) != std::end(list);
}

bool isDigit(char c, bool hex)
{
    return (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
}

// Meaningful only after isDigit accepts c: '7' gives 7, and 'B' or 'b' gives 11.
unsigned digitValue(char c)
{
    if (c >= '0' && c <= '9')
        return static_cast<unsigned>(c - '0');
    return static_cast<unsigned>(scan_ascii::lower(c) - 'a' + 10);
}

bool isNameByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// What the numeric reference stands for, as HTML reads it.
char32_t numericReference(char32_t value)
{
    // Zero, values past the last code point (including the 0x110000 the caller clamps to) and
    // surrogate halves give U+FFFD. Values 0x80 to 0x9F go through the windows-1252 table where it
    // has an entry, so "&#150;" gives Windows1252High[0x16] instead of a C1 control.
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return Replacement;
    if (value >= 0x80 && value <= 0x9F && Windows1252High[value - 0x80] != 0)
        return Windows1252High[value - 0x80];
    return value;
}

// The binary search needs NamedReferences kept in byte order of names; an entry out of place makes
// lookups near it miss. Matching is case-sensitive: "AMP" and "amp" are separate entries, and
// "Amp" finds nothing.
std::optional<char32_t> namedReference(std::string_view name)
{
    const auto* begin = std::begin(NamedReferences);
    const auto* end = std::end(NamedReferences);
    const auto* found = std::lower_bound(
        begin, end, name, [](const NamedReference& entry, std::string_view key) { return entry.name < key; });
    if (found == end || found->name != name)
        return std::nullopt;
    return found->code;
}

} // namespace

// Lowercases the whole value, then tries each "charset" in turn until one is a parameter of its
// own followed by "=". "text/html; Charset = \"ISO-8859-1\"" gives "iso-8859-1". "text/html;
// xcharset=a" and a "charset" with no "=" are skipped and give the empty string.
std::string CharsetOfContentType(std::string_view contentType)
{
    std::string lower;
    scan_ascii::assignLower(lower, contentType);
    // Searching on from at + 1 lets a later parameter be found after a rejected occurrence.
    for (std::size_t at = lower.find("charset"); at != std::string::npos; at = lower.find("charset", at + 1)) {
        std::size_t i = at + 7;
        // A parameter name of its own: after ";" or a blank, or at the start.
        if (at > 0 && lower[at - 1] != ';' && !scan_ascii::isSpace(lower[at - 1]))
            continue;
        while (i < lower.size() && scan_ascii::isSpace(lower[i]))
            ++i;
        if (i >= lower.size() || lower[i] != '=')
            continue;
        ++i;
        while (i < lower.size() && scan_ascii::isSpace(lower[i]))
            ++i;
        std::size_t end = i;
        // A quoted value runs to the matching quote, or to the end if it never closes. An unquoted
        // value stops at ";", white space or a quote.
        if (i < lower.size() && (lower[i] == '"' || lower[i] == '\'')) {
            const char quote = lower[i++];
            end = lower.find(quote, i);
            if (end == std::string::npos)
                end = lower.size();
        } else {
            while (end < lower.size() && lower[end] != ';' && !scan_ascii::isSpace(lower[end]) && lower[end] != '"'
                   && lower[end] != '\'')
                ++end;
        }
        // The value is trimmed and lowercased again, which removes blanks inside quotes, as in "\"
        // utf-8 \"".
        return normalisedLabel(std::string_view(lower).substr(i, end - i));
    }
    return {};
}

// Tries decodings in order. Windows-1252 labels, ASCII and Latin-1 names included, use the table.
// Any other label that passes plausibleLabel goes to iconv, with LabelAliases widening some sets:
// "gb2312" becomes "GBK", and "koi8-r" goes under its own name. Next, MendedUtf8 is used for UTF-8
// labels or for input that IsValidUtf8 accepts. Anything else falls back to windows-1252. An empty
// or implausible label thus ends at the UTF-8 check.
std::string TextToUtf8(std::string_view bytes, std::string_view charset)
{
    const std::string label = normalisedLabel(charset);
    if (listed(Windows1252Labels, label))
        return windows1252ToUtf8(bytes);
    if (!listed(Utf8Labels, label) && plausibleLabel(label)) {
        // set points into label, which outlives the convertToUtf8 call.
        const char* set = label.c_str();
        for (const LabelAlias& alias : LabelAliases)
            if (alias.label == label)
                set = alias.set;
        // When iconv_open rejects the set, control falls through to the UTF-8 check instead of
        // failing.
        if (std::optional<std::string> converted = convertToUtf8(bytes, set))
            return std::move(*converted);
    }
    if (listed(Utf8Labels, label) || IsValidUtf8(bytes))
        return MendedUtf8(bytes);
    return windows1252ToUtf8(bytes);
}

// Copies text between "&" signs unchanged and decodes each reference it can. Anything it cannot
// decode keeps its "&" and is copied as text, so "&foo;" and "AT&T" pass through.
std::string DecodeCharacterReferences(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t amp = text.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, amp - i));
        i = amp + 1;
        if (i < text.size() && text[i] == '#') {
            std::size_t at = i + 1;
            // "&#65;" and "&#x41;" both give "A". The ";" after the digits is optional, so "&#65x"
            // gives "Ax".
            const bool hex = at < text.size() && (text[at] == 'x' || text[at] == 'X');
            if (hex)
                ++at;
            const std::size_t digits = at;
            char32_t value = 0;
            while (at < text.size() && isDigit(text[at], hex)) {
                // Clamping at 0x110000 keeps the sum from overflowing on long digit runs and still
                // marks the value as out of range for numericReference.
                value = std::min<char32_t>(value * (hex ? 16 : 10) + digitValue(text[at]), 0x110000);
                ++at;
            }
            if (at == digits) {
                // i already points past the "&", so the "#" and what follows are copied as text in
                // the next round.
                out += '&'; // "&#" with no digits is text
                continue;
            }
            if (at < text.size() && text[at] == ';')
                ++at;
            AppendUtf8(out, numericReference(value));
            i = at;
            continue;
        }
        std::size_t end = i;
        // Names are capped at 40 bytes; a longer run cannot reach its ";" within the scan and
        // stays text.
        while (end < text.size() && end - i < 40 && isNameByte(text[end]))
            ++end;
        // A named reference needs both its ";" and a table entry; "&amp" without the ";" stays
        // literal.
        if (end < text.size() && text[end] == ';' && end > i) {
            if (const std::optional<char32_t> code = namedReference(text.substr(i, end - i))) {
                AppendUtf8(out, *code);
                i = end + 1;
                continue;
            }
        }
        // Only the "&" is emitted, and scanning resumes right after it, so the name is copied
        // unchanged.
        out += '&';
    }
    return out;
}

std::string TitleText(std::string_view raw, std::string_view charset)
{
    // References are decoded after the charset, so they are read as UTF-8 and the code points they
    // yield are never reinterpreted. A "&#10;" still becomes white space below.
    const std::string decoded = DecodeCharacterReferences(TextToUtf8(raw, charset));
    std::string out;
    out.reserve(decoded.size());
    // blank is set only once output has begun, and a space is written only before the next kept
    // byte. Leading and trailing white space vanish and any run becomes one space: "  A\n\n B  "
    // gives "A B".
    bool blank = false;
    for (const char c : decoded) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
            blank = !out.empty();
            continue;
        }
        // Other C0 controls and DEL are dropped without ending a run, so "A \x01 B" gives "A B".
        // Bytes 0x80 and above pass through, so UTF-8 sequences such as a no-break space are kept.
        if (byte < 0x20 || byte == 0x7F)
            continue;
        if (blank)
            out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

} // namespace vorrabine
