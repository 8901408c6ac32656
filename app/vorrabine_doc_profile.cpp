// The document's profile file: reading one (with the question before it moves the save
// folder or the log file), writing one, and Save Profile As.

#include "app/vorrabine_doc.h"

#include "app/document_title.h"
#include "crawl/crawl_controller.h"
#include "filters/filter_tree.h"
#include "output/log.h"
#include "platform/data_protection.h"

#include <algorithm>

namespace vorrabine {
namespace {

// A profile is outside input: numbers outside what the options dialog accepts would let
// it start no worker, or wait hours between links.
void clampToOptionRanges(Settings& settings)
{
    settings.maxThreads = std::clamp(settings.maxThreads, Settings::MinThreads, Settings::MaxThreads);
    settings.maxTotalTime = std::clamp(settings.maxTotalTime, Settings::MinMaxTotalTime, Settings::MaxMaxTotalTime);
    settings.objectDelay = std::min(settings.objectDelay, Settings::MaxObjectDelay);
}

std::string logFileText(const std::string& logFile)
{
    return logFile.empty() ? std::string("none") : logFile;
}

std::string profileFolderQuestion(const std::string& path, const Settings& incoming, const Settings& live)
{
    return "The profile \"" + path + "\" would change where Vorrabine writes files:\n\nSave folder: "
        + incoming.saveFolder + "\nLog file: " + logFileText(incoming.logFile)
        + "\n\nUse these locations? No keeps the current save folder (" + live.saveFolder + ") and log file ("
        + logFileText(live.logFile) + "); the rest of the profile applies either way.";
}

} // namespace

void CVorrabineDoc::settleProfileFolders(const std::string& path, Settings& incoming)
{
    const Settings& live = m_controller.settings();
    // No folder at all would save pages relative to wherever the program was started.
    if (incoming.saveFolder.empty())
        incoming.saveFolder = live.saveFolder;
    if (m_hooks.commandLineMode)
        return; // the user named this profile to run; where it leads is logged
    // Switching the log off writes nothing anywhere, so only a new file is asked about.
    const bool movesSaveFolder = incoming.saveFolder != live.saveFolder;
    const bool movesLogFile = !incoming.logFile.empty() && incoming.logFile != live.logFile;
    if (!movesSaveFolder && !movesLogFile)
        return;
    if (ask(profileFolderQuestion(path, incoming, live), MessagePrompt::Icon::Question, MessagePrompt::Buttons::YesNo)
        != MessagePrompt::Button::Yes) {
        incoming.saveFolder = live.saveFolder;
        incoming.logFile = live.logFile;
    }
}

bool CVorrabineDoc::readProfile(const std::string& path)
{
    std::optional<ProfileData> profile = ReadProfileFile(path, DataProtection());
    if (!profile)
        return false;
    Settings incoming = profile->settings;
    clampToOptionRanges(incoming);
    settleProfileFolders(path, incoming);

    Settings& settings = m_controller.settings();
    settings.copyProfileSettings(incoming);
    // A text that makes no condition at all would let the crawl wander onto every server.
    if (!m_filter.replaceFromTreeText(profile->filterTreeText) && !profile->filterTreeText.empty())
        m_filter.buildDefaultTree();
    if (m_hooks.commandLineMode) {
        Log("Save folder: " + settings.effectiveSaveFolder());
        Log("Log file: " + logFileText(settings.logFile));
    }
    (void)setRoot(profile->rootUrl, false);
    return true;
}

ProfileData CVorrabineDoc::currentProfile() const
{
    ProfileData profile;
    profile.rootUrl = m_controller.tree().root().url();
    profile.filterTreeText = m_filter.writeTreeText();
    profile.settings = m_controller.settings();
    return profile;
}

bool CVorrabineDoc::saveProfile(const std::string& path, std::string_view rootUrl)
{
    ProfileData profile = currentProfile();
    if (!rootUrl.empty())
        profile.rootUrl = rootUrl;
    if (!WriteProfileFile(path, profile, DataProtection()))
        return false;
    m_path = path;
    return true;
}

std::optional<ProfileSaveAs> CVorrabineDoc::prepareSaveProfileAs(std::string_view urlBoxText)
{
    std::optional<std::string> root = rootUrlFor(urlBoxText);
    if (!root) {
        ask("Invalid URL (" + std::string(urlBoxText) + "). Cannot save profile.", MessagePrompt::Icon::Warning,
            MessagePrompt::Buttons::Ok);
        return std::nullopt;
    }
    const bool offline = m_hooks.workingOffline && m_hooks.workingOffline();
    std::string name = ProposedProfileFileName(DocumentTitle(*root, offline));
    return ProfileSaveAs{std::move(*root), std::move(name)};
}

} // namespace vorrabine
