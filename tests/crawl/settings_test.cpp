/*
 * Checks Settings: its built-in defaults, the flag word with its test, set and toggle helpers, the
 * save folder with its optional date suffix, and copying the profile subset from one Settings into
 * another. The free helpers MakeDateSuffix and DefaultSaveFolder are checked on fixed inputs.
 */
#include "crawl/settings.h"

#include <gtest/gtest.h>

#include <ctime>

namespace vorrabine {
namespace {

TEST(Settings, ConstructedWithTheBuiltInDefaults)
{
    const Settings settings;
    EXPECT_EQ(settings.maxThreads, 4);
    // The default flag word is compared whole here; the next test checks it flag by flag.
    EXPECT_EQ(settings.flags, 0x54FAC4DDu);
    EXPECT_EQ(settings.maxTotalTime, 1800);
    EXPECT_EQ(settings.objectDelay, 0);
    EXPECT_EQ(settings.getRightThreshold, 250u);
    EXPECT_EQ(settings.powerAction, 0u);
    EXPECT_EQ(settings.userAgent, "Vorrabine [vorrabine-support@tallmoor.example]");
    // userAgent is built from ContactAddress, so this form and the literal above must agree.
    EXPECT_EQ(settings.userAgent, "Vorrabine [" + std::string(ContactAddress) + "]");
    EXPECT_EQ(settings.soundFile, "ping.wav");
    EXPECT_EQ(settings.fontSize, 9u);
    EXPECT_EQ(settings.workerPause, 50u);
    EXPECT_TRUE(settings.userName.empty());
    EXPECT_TRUE(settings.credential.empty());
}

TEST(Settings, DefaultFlagsHaveTheDocumentedBits)
{
    const Settings settings;
    // The on and off lists together name 32 flags. Each one is checked alone, and std::hex prints
    // a failing mask in hex.
    for (std::uint32_t on :
         {Settings::notifyNewRelease, Settings::fullPaths, Settings::saveToDisk, Settings::saveAllTypes,
          Settings::showLinkTitles, Settings::showAllLinks, Settings::promptForPassword, Settings::autoDial,
          Settings::adjustLinks, Settings::resumePartialFiles, Settings::minimizeToTray, Settings::restoreWhenDone,
          Settings::animateTrayIcon, Settings::finishCurrentOnStop, Settings::keepLineEnds,
          Settings::getRightBinaryOnly, Settings::renameScriptPages, Settings::addHtmlExtension})
        EXPECT_TRUE(settings.testFlag(on)) << std::hex << on;
    for (std::uint32_t off :
         {Settings::showInfoEntries, Settings::dialledHere, Settings::resumeLocalFiles, Settings::timeLimit,
          Settings::saveToIeCache, Settings::stripHtmlTags, Settings::hangUpWhenDone, Settings::reservedBit16,
          Settings::playSoundWhenDone, Settings::useGetRight, Settings::getRightOwnFolder,
          Settings::powerActionWhenDone, Settings::dateInFolderName, Settings::reservedBit31})
        EXPECT_FALSE(settings.testFlag(off)) << std::hex << off;
}

TEST(Settings, TestSetAndToggleFlags)
{
    Settings settings;
    // Starting from zero makes each later result the exact word.
    settings.flags = 0;
    settings.setFlag(Settings::timeLimit, true);
    EXPECT_EQ(settings.flags, 0x200u);
    // testFlag is true when any bit of the mask is set, so timeLimit alone is enough here.
    EXPECT_TRUE(settings.testFlag(Settings::timeLimit | Settings::useGetRight)); // any bit of the mask
    // A two-bit mask sets both bits: 0x200 | 0x80000000 = 0x80000200.
    settings.setFlag(Settings::timeLimit | Settings::reservedBit31, true);
    EXPECT_EQ(settings.flags, 0x80000200u);
    settings.setFlag(Settings::timeLimit, false);
    EXPECT_EQ(settings.flags, 0x80000000u);
    // toggleFlag returns the bit's new state. The word going from 0x80000000 to 0x80000040 and
    // back shows that showLinkTitles is 0x40.
    EXPECT_TRUE(settings.toggleFlag(Settings::showLinkTitles));
    EXPECT_EQ(settings.flags, 0x80000040u);
    EXPECT_FALSE(settings.toggleFlag(Settings::showLinkTitles));
    EXPECT_EQ(settings.flags, 0x80000000u);
}

TEST(Settings, EffectiveSaveFolderCarriesTheDateWhenAsked)
{
    Settings settings;
    settings.saveFolder = "/home/user/Desktop/Ziruvu Sites";
    settings.dateSuffix = "_2024_03_07";
    // dateSuffix is appended to saveFolder with no separator, and only while dateInFolderName is
    // set.
    EXPECT_EQ(settings.effectiveSaveFolder(), "/home/user/Desktop/Ziruvu Sites");
    settings.setFlag(Settings::dateInFolderName, true);
    EXPECT_EQ(settings.effectiveSaveFolder(), "/home/user/Desktop/Ziruvu Sites_2024_03_07");
}

TEST(Settings, DateSuffixIsTheLocalDate)
{
    std::tm parts{};
    parts.tm_year = 2024 - 1900;
    parts.tm_mon = 2;
    parts.tm_mday = 7;
    parts.tm_hour = 12;
    // tm_isdst of -1 lets mktime work out daylight saving, and noon keeps the result on the same
    // local day. tm_mon counts from 0, so 2 gives month "03" and 11 gives "12" in the suffix.
    parts.tm_isdst = -1;
    EXPECT_EQ(MakeDateSuffix(std::mktime(&parts)), "_2024_03_07");
    parts.tm_year = 1999 - 1900;
    parts.tm_mon = 11;
    parts.tm_mday = 31;
    EXPECT_EQ(MakeDateSuffix(std::mktime(&parts)), "_1999_12_31");
}

TEST(Settings, DefaultSaveFolderSitsOnTheDesktop)
{
    EXPECT_EQ(DefaultSaveFolder("/home/user/Desktop"), "/home/user/Desktop/Ziruvu Sites");
    // A trailing slash on the desktop path gives no doubled separator.
    EXPECT_EQ(DefaultSaveFolder("/home/user/Desktop/"), "/home/user/Desktop/Ziruvu Sites");
}

TEST(Settings, CopyProfileSettingsTakesOnlyTheProfileFields)
{
    Settings profile;
    profile.flags = 0x1234;
    profile.userName = "u";
    profile.proxyUserName = "pu";
    profile.credential = "c";
    profile.proxyCredential = "pc";
    profile.maxThreads = 9;
    profile.saveFileTypes = "text/html";
    profile.maxTotalTime = 60;
    profile.saveFolder = "/p";
    profile.userAgent = "ua";
    profile.objectDelay = 3;
    profile.logFile = "/l";
    profile.powerAction = 2;
    profile.getRightThreshold = 99;
    profile.soundFile = "s.wav";
    profile.fontName = "F";
    profile.fontSize = 20;
    profile.workerPause = 7;

    Settings live;
    // Only flags, both user names and credentials, thread count, file types, total time, save
    // folder, agent, delay and log file are copied. The checks against a fresh Settings show that
    // the remaining fields keep their defaults.
    live.copyProfileSettings(profile);
    EXPECT_EQ(live.flags, 0x1234u);
    EXPECT_EQ(live.userName, "u");
    EXPECT_EQ(live.proxyUserName, "pu");
    EXPECT_EQ(live.credential, "c");
    EXPECT_EQ(live.proxyCredential, "pc");
    EXPECT_EQ(live.maxThreads, 9);
    EXPECT_EQ(live.saveFileTypes, "text/html");
    EXPECT_EQ(live.maxTotalTime, 60);
    EXPECT_EQ(live.saveFolder, "/p");
    EXPECT_EQ(live.userAgent, "ua");
    EXPECT_EQ(live.objectDelay, 3);
    EXPECT_EQ(live.logFile, "/l");
    const Settings untouched;
    EXPECT_EQ(live.powerAction, untouched.powerAction);
    EXPECT_EQ(live.getRightThreshold, untouched.getRightThreshold);
    EXPECT_EQ(live.soundFile, untouched.soundFile);
    EXPECT_EQ(live.fontName, untouched.fontName);
    EXPECT_EQ(live.fontSize, untouched.fontSize);
    EXPECT_EQ(live.workerPause, untouched.workerPause);
}

} // namespace
} // namespace vorrabine
