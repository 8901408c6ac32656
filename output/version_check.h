#pragma once

#include "platform/registry_store.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The update server is a setting of the deployment ("host" or "host:port"); a build
// without one never asks for new releases.
#ifndef VORRABINE_UPDATE_SERVER
#define VORRABINE_UPDATE_SERVER ""
#endif

namespace vorrabine {

inline constexpr std::string_view UpdateServerAddress = VORRABINE_UPDATE_SERVER;
// The release list on the update server; its first line names the newest release.
inline constexpr std::string_view ReleaseListObject = "/riz_o_roridava.dat";
// The release list is outside input: only its first bytes and its first line count.
inline constexpr std::size_t MaxReleaseAnswerBytes = 4096;
inline constexpr std::size_t MaxReleaseLineLength = 64;
// An HTTP date is about 30 characters; anything longer is not kept.
inline constexpr std::size_t MaxHttpDateLength = 64;

// The program's own "ProductVersion" text, "major, minor, patch" ("0, 1, 0").
std::string OwnVersionText();
// Major and minor joined by a dot and read as a decimal ("2, 5, 0" gives 2.5).
double OwnVersionNumber();
// A text of the program's version resource: "ProductVersion", "FileVersion",
// "ProductName"; empty for any other name.
std::string VersionString(std::string_view name);

// Example input: "2, 5, 0, 1" gives 2.5. A text that does not start with two numbers
// separated by a comma gives 0.
double ParseVersionNumber(std::string_view productVersion);

// Example input: "2.5 (beta)" gives 2.5, " 3" gives 3. The decimal number at the start of
// the text, after leading white space, read without regard to the process locale; 0 when
// there is none (also for negative numbers and numbers out of range).
double ReadDecimalNumber(std::string_view text);

// Whether an offered release is newer than the last one seen; a last one of 0 (none
// seen yet) stands for the program's own version.
bool IsNewerRelease(double offered, double lastSeen, double ownVersion);

// Example input: "2.6\r\nrest of the list". The first line of a release list, cut at
// MaxReleaseLineLength, trimmed, with every byte that is not printable ASCII replaced by
// "?" (the line is shown in a window title and stored).
std::string ReleaseFirstLine(std::string_view body);

// The request the check makes, and the answer it needs.
struct ReleaseRequest {
    std::string host;
    std::uint16_t port = 80;
    std::string object;          // ReleaseListObject
    std::string referer;         // the URL of the link the worker is about to fetch
    std::string ifModifiedSince; // Last-Modified of the list at the last check, or empty
};

struct ReleaseAnswer {
    int status = 0;
    std::string lastModified; // the Last-Modified header as sent, or empty
    std::string body;         // at least the first MaxReleaseAnswerBytes of it
};

// Makes the request; nothing when it failed on the way (no connection, broken transfer).
using ReleaseFetch = std::function<std::optional<ReleaseAnswer>(const ReleaseRequest&)>;

// What became of a newer release put to the user.
struct ReleaseAnnouncement {
    bool shown = false;         // the user saw it
    bool stopNotifying = false; // and asked not to be told again
};

struct NewReleaseCheckSetup {
    std::string updateServer = std::string(UpdateServerAddress);
    bool notify = true; // notifyNewRelease
    ReleaseFetch fetch; // none: nothing to ask with, as a worker without an Internet session
    std::function<bool()> workingOffline;
    // Tells the user that the release is available. None, or one that did not show it,
    // leaves the release to a later run: nothing is recorded as seen.
    std::function<ReleaseAnnouncement(const std::string& release)> announce;
    // Clears notifyNewRelease in the running settings ("Notify Version" is written here).
    std::function<void()> stopNotifying;
};

// Asks the update server once per run whether a newer release exists. Workers call it
// before each link; only the first call does anything.
class NewReleaseCheck {
public:
    static constexpr std::string_view GeneralSection = "General";
    static constexpr std::string_view LastChangeName = "Last Version Change";
    static constexpr std::string_view LastVersionName = "Last New Version";
    static constexpr std::string_view NotifyName = "Notify Version";

    explicit NewReleaseCheck(RegistryStore store = RegistryStore());

    // True when the server answered with a release list, or when there was nothing to do:
    // already run, no fetch, notifications off, no update server, working offline.
    bool run(const NewReleaseCheckSetup& setup, std::string_view referringUrl);
    bool done() const { return m_done.load(); }

    // The check of this process.
    static NewReleaseCheck& instance();

private:
    bool ask(const NewReleaseCheckSetup& setup, const std::string& host, std::uint16_t port,
             std::string_view referringUrl);

    RegistryStore m_store;
    std::atomic<bool> m_done{false};
};

// Example input: "updates.example.org:8080" gives that host and port 8080; "host" gives
// port 80; an "http://" in front is allowed. Nothing for an empty or malformed address.
struct ServerAddress {
    std::string host;
    std::uint16_t port = 80;
};
std::optional<ServerAddress> ParseServerAddress(std::string_view address);

} // namespace vorrabine
