/*
 * Reads and writes shortcut files: titles become usable file names, a target becomes a small
 * Internet-shortcut file, and a shortcut on disk is turned back into its target. ResolveShortcut
 * follows a symbolic link through the filesystem; otherwise it reads the file up to a size cap and
 * asks FindIniValue for a desktop link's URL or the Internet-shortcut URL. FindIniValue is the one
 * line-by-line parser for both kinds of file, and the small ASCII helpers above it trim white
 * space and compare names without regard to case.
 */
#include "output/internet_shortcut.h"

#include "output/file_bytes.h"
#include "output/text_encoding.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace vorrabine {
namespace {

constexpr std::string_view kShortcutSection = "InternetShortcut";
constexpr std::string_view kShortcutKey = "URL";
constexpr std::string_view kShortcutExtension = ".url";
constexpr std::string_view kDesktopSection = "Desktop Entry";
constexpr std::string_view kDesktopExtension = ".desktop";
constexpr std::string_view kFileScheme = "file://";

bool isWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isControl(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    // Bytes 0x00-0x1F and DEL count as control; bytes of 0x80 and up do not, so UTF-8 letters in
    // titles are kept.
    return byte < 0x20 || byte == 0x7F;
}

std::string_view trim(std::string_view text)
{
    while (!text.empty() && isWhiteSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isWhiteSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

bool endsWithIgnoringCase(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && equalsIgnoringCase(text.substr(text.size() - suffix.size()), suffix);
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    c = lowerAscii(c);
    return (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
}

// "file:///home/me/My%20Site" -> "/home/me/My Site"; other URLs stay as they are. Only
// the local host form is a path here.
std::string localPathOfFileUrl(const std::string& url)
{
    if (url.size() <= kFileScheme.size() || !equalsIgnoringCase(url.substr(0, kFileScheme.size()), kFileScheme)
        || url[kFileScheme.size()] != '/') {
        return url;
    }
    std::string path;
    for (std::size_t i = kFileScheme.size(); i < url.size(); ++i) {
        // An escape needs two characters after the '%': "%4" at the end of the URL, or "%zz", is
        // copied as it stands.
        const int high = (url[i] == '%' && i + 2 < url.size()) ? hexValue(url[i + 1]) : -1;
        const int low = high >= 0 ? hexValue(url[i + 2]) : -1;
        // "%00" is not decoded, so the path never gains a NUL byte; "%41" gives high 4 and low 1,
        // so 4*16+1, which is 'A'.
        if (low >= 0 && (high != 0 || low != 0)) {
            path.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        } else {
            path.push_back(url[i]);
        }
    }
    return path;
}

std::optional<std::string> resolveSymbolicLink(const std::filesystem::path& link)
{
    std::error_code error;
    // weakly_canonical follows the whole chain of links; when it reports an error, the target
    // stored in the link itself is used instead.
    const std::filesystem::path target = std::filesystem::weakly_canonical(link, error);
    if (!error) {
        return target.string();
    }
    const std::filesystem::path stored = std::filesystem::read_symlink(link, error);
    if (error) {
        return std::nullopt;
    }
    // A relative stored target is taken from the link's folder; an absolute one replaces that
    // folder outright, as operator/ does with an absolute right side.
    return (link.parent_path() / stored).lexically_normal().string();
}

// A link entry ("Type=Link") names its target in "URL".
std::optional<std::string> desktopLinkTarget(std::string_view text)
{
    const auto type = FindIniValue(text, kDesktopSection, "Type");
    if (!type || *type != "Link") {
        return std::nullopt;
    }
    const auto url = FindIniValue(text, kDesktopSection, kShortcutKey);
    if (!url || url->empty()) {
        return std::nullopt;
    }
    return localPathOfFileUrl(*url);
}

} // namespace

std::string SanitiseFileName(std::string_view text)
{
    // Trimming comes before replacing, so a '?' at the end becomes a trailing space that is kept.
    std::string name(trim(text));
    for (char& c : name) {
        switch (c) {
        case '"':
            c = '\'';
            break;
        case '*':
            c = 'x';
            break;
        case '/':
        case '\\':
            c = '-';
            break;
        case ':':
            c = ';';
            break;
        case '<':
            c = '{';
            break;
        case '>':
            c = '}';
            break;
        case '?':
            c = ' ';
            break;
        case '|':
            c = '!';
            break;
        default:
            if (isControl(c)) {
                c = ' ';
            }
            break;
        }
    }
    return name;
}

bool WriteInternetShortcut(const std::string& folder, const std::string& name, const std::string& target)
{
    // A name holding '/' or NUL would leave folder or cut the path short; a line break or NUL in
    // target would end the URL line and could add keys.
    if (folder.empty() || name.empty() || name.find_first_of(std::string_view("/\0", 2)) != std::string::npos
        || target.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
        return false;
    }
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        return false;
    }
    std::string path = folder;
    if (path.back() != '/') {
        path.push_back('/');
    }
    path += name;
    path += kShortcutExtension;
    std::string content = "[InternetShortcut]\n";
    content += kShortcutKey;
    content += '=';
    content += target;
    content += '\n';
    return WriteFileAtomically(path, content);
}

std::optional<std::string> ResolveShortcut(const std::string& path)
{
    std::error_code error;
    if (std::filesystem::is_symlink(path, error)) {
        return resolveSymbolicLink(path);
    }
    const auto text = ReadFileCapped(path, kMaxShortcutFileBytes);
    if (!text) {
        return std::nullopt;
    }
    // A .desktop file that is not a link entry still gets the Internet-shortcut lookup below.
    if (endsWithIgnoringCase(path, kDesktopExtension)) {
        if (auto target = desktopLinkTarget(*text)) {
            return target;
        }
    }
    auto url = FindIniValue(*text, kShortcutSection, kShortcutKey);
    if (!url || url->empty()) {
        return std::nullopt;
    }
    // Cut, not refused: a longer URL comes back as its first 512 characters.
    if (url->size() > kMaxShortcutUrlChars) {
        url->resize(kMaxShortcutUrlChars);
    }
    return url;
}

std::optional<std::string> FindIniValue(std::string_view text, std::string_view section, std::string_view key)
{
    (void)DropByteOrderMark(text);
    bool inSection = false;
    while (!text.empty()) {
        // Splits at \r or \n alone, so "\r\n" leaves an empty line that is trimmed and skipped.
        const std::size_t end = text.find_first_of("\r\n");
        const std::string_view line = trim(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.front() == '[') {
            const std::size_t close = line.find(']');
            // Every header line switches sections; "[ InternetShortcut ]" matches after trimming,
            // and a '[' line without ']' ends the current section.
            inSection = close != std::string_view::npos && equalsIgnoringCase(trim(line.substr(1, close - 1)), section);
            continue;
        }
        if (!inSection) {
            continue;
        }
        const std::size_t equals = line.find('=');
        // Keys before the first header are ignored; the first matching key wins, even when its
        // value is empty.
        if (equals != std::string_view::npos && equalsIgnoringCase(trim(line.substr(0, equals)), key)) {
            return std::string(trim(line.substr(equals + 1)));
        }
    }
    return std::nullopt;
}

} // namespace vorrabine
