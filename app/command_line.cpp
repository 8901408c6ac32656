/*
 * Parses the program's argument words into a CommandLine. One leading dash is stripped from a
 * switch, so "--proxy" is matched as "-proxy", and a bare "--" ends the switches. Switches that
 * take a value consume the next word, and member pointers in a table say which field receives it.
 * The first plain word is the file or URL and later ones are kept as extra parameters. Anything
 * unmatched is collected as an unknown switch rather than rejected here, and CommandLineUsage
 * supplies the help text.
 */
#include "app/command_line.h"

#include "crawl/settings.h"

#include <string_view>

namespace vorrabine {
namespace {

constexpr std::string_view kLogUrlsSwitch = "logurls";
constexpr std::string_view kCommandLineModeSwitch = "q";
constexpr std::string_view kCookiesSwitch = "-cookies";

// The network switches that take the next word as their value, and where it goes.
using TextField = std::optional<std::string> CommandLine::*;
struct ValueSwitch {
    std::string_view name;
    TextField value;
};
// Each entry's name already carries the dash that is left after stripping, so these match only the
// double-dash forms.
constexpr ValueSwitch kValueSwitches[] = {
    {"-proxy", &CommandLine::proxy},       {"-ca-certificate", &CommandLine::caCertificateFile},
    {"-user", &CommandLine::userName},     {"-password-file", &CommandLine::passwordFile},
    {"-schedule", &CommandLine::schedule}, {"-at", &CommandLine::scheduleAt},
    {"-warc", &CommandLine::warcFile},     {"-wacz", &CommandLine::waczFile},
};

TextField valueSwitch(std::string_view name)
{
    // A linear search over this small table; an unknown name gives a null member pointer.
    for (const ValueSwitch& entry : kValueSwitches)
        if (entry.name == name)
            return entry.value;
    return nullptr;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Only ASCII letters fold, so "LOGURLS" and "LogUrls" both match, while non-ASCII bytes
        // must be identical.
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

bool isKnownSwitchName(std::string_view name)
{
    // Only these two names are accepted after a slash, so a path such as "/home/x" stays a plain
    // parameter.
    return name == kCommandLineModeSwitch || equalsIgnoringCase(name, kLogUrlsSwitch);
}

// The switch's name without its prefix, or nothing when the word is a plain parameter.
std::optional<std::string_view> switchName(std::string_view word)
{
    // A lone "-" becomes an empty name, matches nothing, and ends up among the unknown switches.
    if (word.size() >= 1 && word.front() == '-') {
        return word.substr(1);
    }
    if (word.size() >= 2 && word.front() == '/' && isKnownSwitchName(word.substr(1))) {
        return word.substr(1);
    }
    return std::nullopt;
}

} // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments)
{
    CommandLine result;
    bool switchesEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        // After "--", every word, even one starting with a dash, is a parameter.
        const auto name = switchesEnded ? std::nullopt : switchName(word);
        if (!name) {
            // Only the first parameter becomes the file or URL; a later one never replaces it.
            if (result.fileOrUrl) {
                result.extraParameters.push_back(word);
            } else {
                result.fileOrUrl = word;
            }
        } else if (*name == "-") {
            switchesEnded = true;
        } else if (*name == kCommandLineModeSwitch) {
            result.commandLineMode = true;
        } else if (equalsIgnoringCase(*name, kLogUrlsSwitch)) {
            result.logUrls = true;
        } else if (*name == "-help") {
            result.showHelp = true;
        } else if (*name == "-version") {
            result.showVersion = true;
        } else if (*name == kCookiesSwitch && i + 1 < arguments.size()) {
            result.cookieFile = arguments[++i];
        } else if (*name == "-no-check-certificate") {
            result.noCheckCertificate = true;
        } else if (*name == "-render") {
            // The last of "--render" and "--no-render" wins, since each simply overwrites the
            // field.
            result.renderPages = Settings::RenderAlways;
        } else if (*name == "-no-render") {
            result.renderPages = Settings::RenderNever;
        } else if (*name == "-restart") {
            result.restart = true;
        } else if (const auto value = valueSwitch(*name); value && i + 1 < arguments.size()) {
            result.*value = arguments[++i];
        } else {
            result.unknownSwitches.push_back(word);
        }
    }
    return result;
}

std::string CommandLineUsage()
{
    // The exit statuses listed are described here only as text; "--schedule" and "--at" are merely
    // stored by the parser above.
    return "usage: vorrabine [-q] [-logurls] [--cookies FILE] [--proxy HOST:PORT] [--ca-certificate FILE]\n"
           "                 [--no-check-certificate] [--user USER [--password-file FILE]] [--warc FILE]\n"
           "                 [--wacz FILE] [--render | --no-render] [--restart] [FILE-OR-URL]\n"
           "       vorrabine --schedule daily|weekly|off [--at HH:MM] PROFILE\n"
           "\n"
           "  FILE-OR-URL  a profile (.vorr), a batch file or a URL to download at once\n"
           "  -q           download FILE-OR-URL, then exit\n"
           "  -logurls     append every saved URL to vorrabine_url.log in the current folder\n"
           "  --cookies FILE\n"
           "               send the cookies of a cookies.txt file (as browsers export it)\n"
           "  --proxy HOST:PORT\n"
           "               go through this proxy (its user name and password are the settings'\n"
           "               \"Proxy Username\" and \"Proxy Password\"); without it, http_proxy and the like\n"
           "  --ca-certificate FILE\n"
           "               trust the certificate authorities of a PEM file besides the system's\n"
           "  --no-check-certificate\n"
           "               accept any server certificate (unsafe; every run warns of it)\n"
           "  --user USER  the site's user name; the password comes from --password-file, the\n"
           "               stored password of that user, or a prompt on the terminal\n"
           "  --password-file FILE\n"
           "               read the site's password from the first line of FILE\n"
           "  --render     run the scripts of every page in a browser engine and save what it shows\n"
           "  --no-render  save every page as the server sends it (the setting renders pages\n"
           "               that show next to nothing without their scripts)\n"
           "  --warc FILE  also write a web archive (WARC) of the crawl to FILE, with its\n"
           "               index beside it (NAME.cdxj)\n"
           "  --wacz FILE  also pack that archive, its index and the pages as one file (WACZ)\n"
           "               that web-based replay tools open\n"
           "  --schedule daily|weekly|off\n"
           "               have systemd update PROFILE's copy every day or week (a user timer\n"
           "               running vorrabine -q PROFILE), or no longer\n"
           "  --at HH:MM   the time of day of the scheduled update (03:00 unless given)\n"
           "  --restart    start afresh even when the save folder keeps an unfinished crawl of the\n"
           "               same address (without it, -q goes on where that crawl stopped)\n"
           "  --help       show this text\n"
           "  --version    show the version\n"
           "\n"
           "exit status with -q (a batch gives the worst of its entries: 5, 3, 1, 4, 0):\n"
           "  0  every link was saved or refused by a rule (robots.txt, filters)\n"
           "  1  the download was stopped or aborted (Ctrl-C, time limit, server lost)\n"
           "  2  bad command line\n"
           "  3  the start address itself failed\n"
           "  4  some links failed\n"
           "  5  a file could not be written in the save folder\n";
}

} // namespace vorrabine
