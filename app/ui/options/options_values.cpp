/*
 * Converts between the stored settings and the values the options dialog shows. It also provides
 * helpers for the power-action list, the save folder, the credential text and the time limit.
 * ReadOptionsValues copies the settings field by field, choosing the time unit and the
 * power-action text, and the helpers turn what the dialog returns back into stored form.
 */
#include "app/ui/options/options_values.h"

#include <QByteArray>

#include <algorithm>
#include <cctype>

namespace vorrabine {
namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    // std::equal over both ranges also requires equal lengths; the cast to unsigned char keeps
    // tolower defined for bytes above 127.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// The list shows "Shut Down"; the fill text differs in case and selects it all the same.
constexpr std::string_view ShutDownFillText = "Shut down";

} // namespace

OptionsValues ReadOptionsValues(const Settings& settings, const std::optional<ViewFont>& font)
{
    OptionsValues values;
    values.flags = settings.flags.load();
    values.userAgent = settings.userAgent;
    values.logFile = settings.logFile;
    // "/" is this platform's own separator, so the folder is shown as stored.
    values.saveFolder = settings.saveFolder;
    values.saveFileTypes = settings.saveFileTypes;
    values.soundFile = settings.soundFile;
    values.cookieFile = settings.cookieFile;
    values.modernPages = settings.modernPages;
    values.webArchive = settings.webArchive;
    values.webArchivePackage = settings.webArchivePackage;
    values.renderPages = settings.renderPages;
    values.userName = settings.userName;
    values.proxyUserName = settings.proxyUserName;
    values.proxyServer = settings.proxyServer;
    values.caCertificateFile = settings.caCertificateFile;
    // With no view font, the fallback face is used with the settings' default size.
    values.font = font ? *font : ViewFont{std::string(FallbackFontFace), Settings::DefaultFontSize};
    values.maxThreads = settings.maxThreads;
    values.objectDelay = settings.objectDelay;
    values.workerPause = settings.workerPause;
    values.getRightThreshold = settings.getRightThreshold;
    // Whole minutes show in minutes: 600 seconds shows as 10 Mins, 90 shows as 90 Secs, and 0
    // shows as 0 Mins.
    if (settings.maxTotalTime % SecondsPerMinute == 0) {
        values.totalTime = settings.maxTotalTime / SecondsPerMinute;
        values.timeUnit = TimeUnit::Minutes;
    } else {
        values.totalTime = settings.maxTotalTime;
        values.timeUnit = TimeUnit::Seconds;
    }
    values.powerAction = std::string(PowerActionText(settings.powerAction));
    return values;
}

std::string_view PowerActionText(std::uint32_t powerAction)
{
    // Any value other than 0 and 2 reads as shut down.
    switch (powerAction) {
    case 0:
        return SuspendText;
    case 2:
        return HibernateText;
    default:
        return ShutDownFillText;
    }
}

std::uint32_t PowerActionFromText(std::string_view text)
{
    if (equalsIgnoringCase(text, HibernateText))
        return 2;
    if (equalsIgnoringCase(text, SuspendText))
        return 0;
    // Any text that matches neither name, in any letter case, maps to 1.
    return 1;
}

std::string StoredSaveFolder(std::string_view shown)
{
    std::string stored(shown);
    // For example, "a\b\c" becomes "a/b/c".
    std::replace(stored.begin(), stored.end(), '\\', '/');
    return stored;
}

std::string MakeCredential(std::string_view userName, std::string_view password)
{
    QByteArray plain;
    plain.reserve(static_cast<qsizetype>(userName.size()) + 1 + static_cast<qsizetype>(password.size()));
    plain.append(userName.data(), static_cast<qsizetype>(userName.size()));
    plain.append(':');
    plain.append(password.data(), static_cast<qsizetype>(password.size()));
    const QByteArray encoded = plain.toBase64();
    // Overwrites the joined name and password in this buffer once the encoded copy exists.
    plain.fill('\0');
    return encoded.toStdString();
}

std::uint32_t TotalTimeSeconds(std::uint32_t value, TimeUnit unit)
{
    // For example, 10 in minutes gives 600 seconds.
    return unit == TimeUnit::Minutes ? value * SecondsPerMinute : value;
}

} // namespace vorrabine
