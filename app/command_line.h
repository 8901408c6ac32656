#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorrabine {

// What the program was asked to do on its command line.
struct CommandLine {
    bool logUrls = false;                         // "logurls" in any letter case: append to the URL log
    bool commandLineMode = false;                 // "q", lower case only: download, then exit
    bool showHelp = false;                        // "--help"
    bool showVersion = false;                     // "--version"
    std::optional<std::string> cookieFile;        // "--cookies FILE": a cookies.txt for this run
    std::optional<std::string> proxy;             // "--proxy HOST:PORT": the proxy for this run
    std::optional<std::string> caCertificateFile; // "--ca-certificate FILE": authorities trusted too
    bool noCheckCertificate = false;              // "--no-check-certificate": any certificate passes
    // "--render" (every page, Settings::RenderAlways) or "--no-render" (none): for this run
    std::optional<std::uint32_t> renderPages;
    std::optional<std::string> userName;      // "--user USER": the site's user name for this run
    std::optional<std::string> passwordFile;  // "--password-file FILE": its password, first line
    std::optional<std::string> schedule;      // "--schedule daily|weekly|off": of the profile named
    std::optional<std::string> scheduleAt;    // "--at HH:MM": the time of day of that schedule
    std::optional<std::string> warcFile;      // "--warc FILE": a web archive of this run
    std::optional<std::string> waczFile;      // "--wacz FILE": that archive packed for replay
    bool restart = false;                     // "--restart": an unfinished crawl kept in the save folder starts afresh
    std::optional<std::string> fileOrUrl;     // the first plain parameter
    std::vector<std::string> unknownSwitches; // as written, prefix included
    std::vector<std::string> extraParameters; // plain parameters after the first
};

// Reads the arguments that follow the program name.
//   {"-q", "/LogUrls", "/home/me/site.vorr"} -> commandLineMode, logUrls, fileOrUrl
// A switch starts with "-"; "--" ends the switches. "--cookies" takes the next word as its
// file ({"--cookies", "/home/me/cookies.txt"}); without one it counts as unknown, and so do
// "--proxy", "--ca-certificate", "--user" and "--password-file" without their word. Because "/" also begins every
// absolute path here, a "/" word is a switch only when it is "/q" or "/logurls" (any
// case); every other one is a plain parameter.
[[nodiscard]] CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The usage text printed for --help.
std::string CommandLineUsage();

} // namespace vorrabine
