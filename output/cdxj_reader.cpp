/*
 * Parses CDXJ index text into captures that a revisit can point to. ReadCdxjCaptures splits each
 * line into key, timestamp and JSON object. FlatObject turns the object into a map of string
 * fields. The line is kept only if the fields name a URL, a status of 200 and a type other than a
 * revisit. A line that fails any step is dropped alone, and reading goes on with the next.
 * WarcDateOfTimestamp rewrites a 14-digit timestamp in ISO form.
 */
#include "output/cdxj_reader.h"

#include "output/text_encoding.h"

#include <cstdint>
#include <map>
#include <optional>

namespace vorrabine {
namespace {

// Lines past this length are no index line of ours or of any archive tool.
constexpr std::size_t MaxLineBytes = std::size_t{64} * 1024;

// Reads the one flat JSON object an index line ends with: string keys, and values that
// are strings or bare words (numbers). Nested values are no index line's.
class FlatObject {
public:
    // Only a view is held, so the text must outlive the object. m_at moves forward through it and
    // steps back only to undo a failed surrogate pair.
    explicit FlatObject(std::string_view text) : m_text(text) {}

    // Example: {"url": "x", "status": 200} gives url→x and status→200. An empty object gives an
    // empty map. A repeated key keeps its last value.
    std::optional<std::map<std::string, std::string>> read()
    {
        std::map<std::string, std::string> fields;
        skipBlanks();
        if (!take('{'))
            return std::nullopt;
        skipBlanks();
        if (!take('}')) {
            for (;;) {
                std::string key;
                std::string value;
                skipBlanks();
                if (!readString(key))
                    return std::nullopt;
                skipBlanks();
                if (!take(':'))
                    return std::nullopt;
                skipBlanks();
                // A value not starting with '"' is read as a bare word, so 200, true or null are
                // all kept as their text.
                if (!(peek() == '"' ? readString(value) : readBare(value)))
                    return std::nullopt;
                fields[std::move(key)] = std::move(value);
                skipBlanks();
                // After a comma another key is required, so {"a":1,} fails when readString meets
                // '}'.
                if (take(','))
                    continue;
                if (take('}'))
                    break;
                return std::nullopt;
            }
        }
        skipBlanks();
        // Anything but blanks after the closing brace rejects the whole object.
        if (m_at != m_text.size())
            return std::nullopt;
        return fields;
    }

private:
    // At the end '\0' comes back, which matches no expected character, so the callers fail there
    // instead of reading past the text.
    char peek() const { return m_at < m_text.size() ? m_text[m_at] : '\0'; }
    bool take(char c)
    {
        if (m_at >= m_text.size() || m_text[m_at] != c)
            return false;
        ++m_at;
        return true;
    }
    void skipBlanks()
    {
        // '\r' is skipped so lines from CRLF files parse; '\n' never reaches here because lines
        // are split on it first.
        while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\t' || m_text[m_at] == '\r'))
            ++m_at;
    }

    bool readBare(std::string& value)
    {
        const std::size_t start = m_at;
        while (m_at < m_text.size()) {
            const char c = m_text[m_at];
            // A bare word ends at any structural character or blank. An empty word is refused, so
            // {"a":} fails.
            if (c == ',' || c == '}' || c == ' ' || c == '\t' || c == '"' || c == '{' || c == '[' || c == ':')
                break;
            ++m_at;
        }
        value.assign(m_text.substr(start, m_at - start));
        return !value.empty();
    }

    std::optional<std::uint32_t> readHex4()
    {
        // m_at never passes the size, so this subtraction cannot wrap.
        if (m_text.size() - m_at < 4)
            return std::nullopt;
        std::uint32_t code = 0;
        // Each digit shifts in 4 bits. Example: "00e9" gives 0xE9.
        for (int i = 0; i < 4; ++i) {
            const char c = m_text[m_at++];
            code <<= 4;
            if (c >= '0' && c <= '9')
                code |= static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                code |= static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                code |= static_cast<std::uint32_t>(c - 'A' + 10);
            else
                return std::nullopt;
        }
        return code;
    }

    bool readString(std::string& value)
    {
        if (!take('"'))
            return false;
        while (m_at < m_text.size()) {
            const char c = m_text[m_at++];
            if (c == '"')
                return true;
            // Raw control characters are refused inside a string, as JSON requires.
            if (static_cast<unsigned char>(c) < 0x20)
                return false;
            if (c != '\\') {
                value += c;
                continue;
            }
            // A backslash at the very end leaves no escape to read and fails.
            if (m_at >= m_text.size())
                return false;
            const char escaped = m_text[m_at++];
            switch (escaped) {
            case '"':
            case '\\':
            case '/':
                value += escaped;
                break;
            case 'b':
                value += '\b';
                break;
            case 'f':
                value += '\f';
                break;
            case 'n':
                value += '\n';
                break;
            case 'r':
                value += '\r';
                break;
            case 't':
                value += '\t';
                break;
            case 'u': {
                std::optional<std::uint32_t> code = readHex4();
                if (!code)
                    return false;
                // A high surrogate pairs with the low one that follows; a lone half is
                // no character.
                if (*code >= 0xD800 && *code < 0xDC00 && m_text.substr(m_at, 2) == "\\u") {
                    const std::size_t back = m_at;
                    m_at += 2;
                    const std::optional<std::uint32_t> low = readHex4();
                    if (low && *low >= 0xDC00 && *low < 0xE000)
                        code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
                    else
                        m_at = back;
                }
                AppendUtf8(value, *code); // a lone surrogate becomes U+FFFD
                break;
            }
            default:
                return false;
            }
        }
        // Running out of text before the closing quote fails the string.
        return false;
    }

    std::string_view m_text;
    std::size_t m_at = 0;
};

bool allDigits(std::string_view text)
{
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    // An empty text is not all digits.
    return !text.empty();
}

} // namespace

std::vector<IndexedCapture> ReadCdxjCaptures(std::string_view text)
{
    std::vector<IndexedCapture> captures;
    while (!text.empty()) {
        // The last line may lack '\n'; then it takes the rest, and emptying text ends the loop.
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Overlong lines are skipped before any parsing work is spent on them.
        if (line.size() > MaxLineBytes)
            continue;
        // The key and the timestamp, then the object.
        const std::size_t keyEnd = line.find(' ');
        if (keyEnd == std::string_view::npos)
            continue;
        const std::size_t stampEnd = line.find(' ', keyEnd + 1);
        if (stampEnd == std::string_view::npos)
            continue;
        const std::string_view timestamp = line.substr(keyEnd + 1, stampEnd - keyEnd - 1);
        // Only full 14-digit timestamps are kept; shorter precisions are passed over.
        if (timestamp.size() != 14 || !allDigits(timestamp))
            continue;
        // The object starts right after the second space; extra blanks before it are skipped by
        // FlatObject.
        const std::optional<std::map<std::string, std::string>> fields = FlatObject(line.substr(stampEnd + 1)).read();
        if (!fields)
            continue;
        // A missing field reads as an empty string, so a line without a status fails the "200"
        // check below.
        const auto field = [&fields](const char* name) {
            const auto found = fields->find(name);
            return found == fields->end() ? std::string() : found->second;
        };
        IndexedCapture capture{field("url"), std::string(timestamp), field("digest")};
        // The status is compared as text, so both "200" and the bare 200 pass, while 200.0 does
        // not.
        if (capture.url.empty() || field("status") != "200" || field("mime") == "warc/revisit")
            continue;
        // Some tools leave out the algorithm: their digests are SHA-1 in base 32.
        if (!capture.digest.empty() && capture.digest.find(':') == std::string::npos)
            capture.digest.insert(0, "sha1:");
        captures.push_back(std::move(capture));
    }
    return captures;
}

std::string WarcDateOfTimestamp(std::string_view timestamp)
{
    if (timestamp.size() != 14 || !allDigits(timestamp))
        return {};
    std::string date;
    // The positions 0, 4, 6, 8, 10 and 12 give year, month, day, hour, minute and second.
    date.append(timestamp.substr(0, 4)).append("-").append(timestamp.substr(4, 2)).append("-");
    date.append(timestamp.substr(6, 2)).append("T").append(timestamp.substr(8, 2)).append(":");
    date.append(timestamp.substr(10, 2)).append(":").append(timestamp.substr(12, 2)).append("Z");
    return date;
}

} // namespace vorrabine
