/*
 * Reads and compares version numbers and runs the check for a newer release, at most once per
 * process. run filters out the cases with nothing to do and uses an atomic flag, so at most one
 * caller reaches ask. ask builds the request and has the setup's fetch callback carry it out. It
 * then compares the first line of the answer with the last release seen, or with the program's own
 * version, and records the outcome in the RegistryStore. Version texts become doubles read as
 * "major.minor".
 */
#include "output/version_check.h"

#include "output/log.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace vorrabine {
namespace {

constexpr std::string_view ProductName = "Vorrabine";
constexpr std::string_view HttpPrefix = "http://";

bool isSpace(char c)
{
    // The same characters as isspace in the C locale, tested without regard to the process locale.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isPrintableAscii(char c)
{
    return c >= 0x20 && c < 0x7F;
}

// Reads the digits at the front of text; nothing when there are none.
std::optional<std::string_view> takeDigits(std::string_view& text)
{
    std::size_t end = 0;
    while (end < text.size() && isDigit(text[end]))
        ++end;
    if (end == 0)
        return std::nullopt;
    std::string_view digits = text.substr(0, end);
    text.remove_prefix(end);
    return digits;
}

void skipSpaces(std::string_view& text)
{
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
}

// A date text kept for If-Modified-Since: the server's own Last-Modified text, sent back
// as it came. It becomes a request header, so it may hold printable ASCII only.
std::string plausibleHttpDate(std::string_view text)
{
    // An empty result means "no date": ask then sends no If-Modified-Since header and deletes the
    // stored value.
    if (text.empty() || text.size() > MaxHttpDateLength)
        return {};
    for (char c : text) {
        if (!isPrintableAscii(c))
            return {};
    }
    return std::string(text);
}

} // namespace

std::string OwnVersionText()
{
    return std::to_string(VORRABINE_VERSION_MAJOR) + ", " + std::to_string(VORRABINE_VERSION_MINOR) + ", "
        + std::to_string(VORRABINE_VERSION_PATCH);
}

double OwnVersionNumber()
{
    return ParseVersionNumber(OwnVersionText());
}

std::string VersionString(std::string_view name)
{
    if (name == "ProductVersion" || name == "FileVersion")
        return OwnVersionText();
    if (name == "ProductName")
        return std::string(ProductName);
    return {};
}

double ParseVersionNumber(std::string_view productVersion)
{
    std::string_view rest = productVersion;
    skipSpaces(rest);
    auto major = takeDigits(rest);
    skipSpaces(rest);
    // Spaces may stand on either side of the comma, so "2 , 5" is read, while "2.5" gives 0
    // because it has no comma.
    if (!major || rest.empty() || rest.front() != ',')
        return 0;
    rest.remove_prefix(1);
    skipSpaces(rest);
    auto minor = takeDigits(rest);
    if (!minor)
        return 0;
    // Example: "2, 5" becomes the text "2.5" and the number 2.5. Any third and further numbers are
    // ignored.
    return ReadDecimalNumber(std::string(*major) + "." + std::string(*minor));
}

double ReadDecimalNumber(std::string_view text)
{
    skipSpaces(text);
    // A sign or an exponent is no part of a version number; from_chars in fixed format
    // reads neither and is independent of the locale.
    if (text.empty() || !(isDigit(text.front()) || text.front() == '.'))
        return 0;
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    // Trailing text such as " (beta)" is allowed, so where the digits end does not matter.
    static_cast<void>(end);
    // A number too large for a double comes back as result_out_of_range, so it gives 0.
    if (error != std::errc() || !std::isfinite(value))
        return 0;
    return value;
}

bool IsNewerRelease(double offered, double lastSeen, double ownVersion)
{
    // Example: with no release seen yet and own version 2.5, an offer of 2.6 is newer. Once 2.6
    // has been stored as seen, the same offer is not.
    const double reference = lastSeen == 0 ? ownVersion : lastSeen;
    return reference < offered;
}

std::string ReleaseFirstLine(std::string_view body)
{
    // The body is cut first, so the search for the line end never looks past
    // MaxReleaseAnswerBytes.
    body = body.substr(0, std::min(body.size(), MaxReleaseAnswerBytes));
    std::string_view line = body.substr(0, body.find_first_of("\r\n"));
    line = line.substr(0, std::min(line.size(), MaxReleaseLineLength));
    std::string out;
    out.reserve(line.size());
    for (char c : line)
        out += isPrintableAscii(c) || c == '\t' ? c : '?';
    while (!out.empty() && isSpace(out.back()))
        out.pop_back();
    std::size_t start = 0;
    while (start < out.size() && isSpace(out[start]))
        ++start;
    return out.substr(start);
}

std::optional<ServerAddress> ParseServerAddress(std::string_view address)
{
    if (address.substr(0, HttpPrefix.size()) == HttpPrefix)
        address.remove_prefix(HttpPrefix.size());
    if (!address.empty() && address.back() == '/')
        address.remove_suffix(1);
    ServerAddress server;
    std::size_t colon = address.find(':');
    // The address is split at its first colon, so "host:80:1" fails below because its port text
    // has bytes left after the number.
    std::string_view host = address.substr(0, colon);
    if (host.empty())
        return std::nullopt;
    for (char c : host) {
        if (!isPrintableAscii(c) || c == ' ' || c == '/' || c == '@')
            return std::nullopt;
    }
    server.host = std::string(host);
    if (colon == std::string_view::npos)
        return server;
    std::string_view portText = address.substr(colon + 1);
    unsigned port = 0;
    auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
    // An empty port text, as in "host:", fails because from_chars finds no digits in it.
    if (error != std::errc() || end != portText.data() + portText.size() || port == 0 || port > 65535)
        return std::nullopt;
    server.port = static_cast<std::uint16_t>(port);
    return server;
}

NewReleaseCheck::NewReleaseCheck(RegistryStore store) : m_store(std::move(store)) {}

NewReleaseCheck& NewReleaseCheck::instance()
{
    static NewReleaseCheck check;
    return check;
}

bool NewReleaseCheck::run(const NewReleaseCheckSetup& setup, std::string_view referringUrl)
{
    // A call without a fetch returns before the flag is taken, so a later worker that has a fetch
    // can still make the check.
    if (m_done.load() || !setup.fetch)
        return true;
    // exchange tests and sets the flag in one step, so of two workers that both got past the load,
    // only one goes on.
    if (m_done.exchange(true))
        return true;
    // These returns come after the flag is taken, so notifications being off, a missing server or
    // working offline uses up the check for the whole process.
    if (!setup.notify)
        return true;
    std::optional<ServerAddress> server = ParseServerAddress(setup.updateServer);
    if (!server)
        return true;
    if (setup.workingOffline && setup.workingOffline())
        return true;
    return ask(setup, server->host, server->port, referringUrl);
}

bool NewReleaseCheck::ask(const NewReleaseCheckSetup& setup, const std::string& host, std::uint16_t port,
                          std::string_view referringUrl)
{
    Log("Checking for new version");
    const std::string lastChange = plausibleHttpDate(m_store.readText(GeneralSection, LastChangeName));

    ReleaseRequest request;
    request.host = host;
    request.port = port;
    request.object = std::string(ReleaseListObject);
    request.referer = std::string(referringUrl);
    request.ifModifiedSince = lastChange;

    std::optional<ReleaseAnswer> answer = setup.fetch(request);
    // Any status other than 200, including a not-modified answer, keeps the stored change date and
    // counts as no list.
    const bool listed = answer && answer->status == 200;
    std::string changeDate = lastChange;
    if (listed) {
        // On 200 the list's new Last-Modified replaces the old one. A missing or implausible one
        // leaves the date empty, and the stored date is then deleted.
        changeDate = plausibleHttpDate(answer->lastModified);
        const std::string release = ReleaseFirstLine(answer->body);
        const double offered = ReadDecimalNumber(release);
        const double lastSeen = ReadDecimalNumber(m_store.readText(GeneralSection, LastVersionName));
        // A first line that is no number reads as 0, and since both reference values are never
        // negative, 0 is never newer.
        if (IsNewerRelease(offered, lastSeen, OwnVersionNumber())) {
            const ReleaseAnnouncement announced = setup.announce ? setup.announce(release) : ReleaseAnnouncement{};
            if (!announced.shown) {
                // Nobody saw it: the next run must be offered the list again, not a
                // "not modified" answer.
                changeDate = lastChange;
            } else {
                // The whole first line is stored, and the next run reads it back through
                // ReadDecimalNumber, so "2.6 (beta)" counts as 2.6.
                static_cast<void>(m_store.writeText(GeneralSection, LastVersionName, release));
                if (announced.stopNotifying) {
                    if (setup.stopNotifying)
                        setup.stopNotifying();
                    // Both the running setting, through the callback, and the stored notify value
                    // are cleared.
                    static_cast<void>(m_store.writeNumber(GeneralSection, NotifyName, 0));
                }
            }
        }
    }

    if (changeDate.empty())
        static_cast<void>(m_store.deleteValue(GeneralSection, LastChangeName));
    else
        static_cast<void>(m_store.writeText(GeneralSection, LastChangeName, changeDate));

    if (!listed)
        Log("Failed check for new version of Vorrabine.", true);
    return listed;
}

} // namespace vorrabine
