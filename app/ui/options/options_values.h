#pragma once

#include "app/view_font.h"
#include "crawl/settings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorrabine {

// The unit the total time limit is shown in.
enum class TimeUnit { Seconds, Minutes };

inline constexpr std::string_view SecondsUnitText = "Secs";
inline constexpr std::string_view MinutesUnitText = "Mins";
inline constexpr std::uint32_t SecondsPerMinute = 60;
// The limit in minutes that matches MaxMaxTotalTime seconds.
inline constexpr std::uint32_t MaxTotalTimeMinutes = Settings::MaxMaxTotalTime / SecondsPerMinute;

// The power-action list, in list order.
inline constexpr std::string_view SuspendText = "Suspend";
inline constexpr std::string_view HibernateText = "Hibernate";
inline constexpr std::string_view ShutDownText = "Shut Down";

// Shown when no view font has been created yet.
inline constexpr std::string_view FallbackFontFace = "Arial";

// What the options dialog edits: filled from the settings before it opens and copied
// back after OK. Numbers are as the fields show them (the time limit in its unit).
struct OptionsValues {
    // The check boxes, as the settings' own bits.
    std::uint32_t flags = 0;
    std::string userAgent;
    std::string logFile;
    std::string saveFolder; // as shown
    std::string saveFileTypes;
    std::string soundFile;
    std::string cookieFile;
    std::string userName;
    std::string proxyUserName;
    std::string proxyServer;       // "host:port"
    std::string caCertificateFile; // a PEM file
    ViewFont font;
    std::uint32_t maxThreads = 0;
    std::uint32_t objectDelay = 0;
    std::uint32_t workerPause = 0;
    bool modernPages = true;
    bool webArchive = false;
    bool webArchivePackage = false;
    std::uint32_t renderPages = 1;
    std::uint32_t getRightThreshold = 0;
    std::uint32_t totalTime = 0; // in timeUnit
    TimeUnit timeUnit = TimeUnit::Seconds;
    std::string powerAction; // the list's text
    // Passwords typed in this dialog; none until one is entered. Never shown or logged.
    std::optional<std::string> newPassword;
    std::optional<std::string> newProxyPassword;

    bool test(std::uint32_t mask) const { return (flags & mask) != 0; }
    void set(std::uint32_t mask, bool on) { flags = on ? (flags | mask) : (flags & ~mask); }
};

// The fields as the dialog opens with them: font from the views (none: Arial, 9), the
// time limit in minutes when it is a whole number of them, the save folder with this
// platform's separators.
OptionsValues ReadOptionsValues(const Settings& settings, const std::optional<ViewFont>& font);

// The list text of a power action: 0 "Suspend", 1 "Shut down", 2 "Hibernate".
std::string_view PowerActionText(std::uint32_t powerAction);
// "Hibernate" 2, "Suspend" 0, anything else 1, without regard to letter case.
std::uint32_t PowerActionFromText(std::string_view text);

// The stored form of a save folder typed with "\" separators: "/" throughout.
std::string StoredSaveFolder(std::string_view shown);

// Base64 of "user:password": the text sent as the authorization.
std::string MakeCredential(std::string_view userName, std::string_view password);

// Seconds of the time limit as entered.
std::uint32_t TotalTimeSeconds(std::uint32_t value, TimeUnit unit);

} // namespace vorrabine
