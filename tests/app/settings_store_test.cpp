/*
 * Exercises SettingsStore, which loads Settings from a registry-like store and saves them back,
 * using fakes for the filter tree, the message prompt and the view font that record every call the
 * store makes. Each test runs under a scoped config home and reads or plants raw values through a
 * separate RegistryStore, so it can check stored types, text forms, defaults, clamping and
 * deletion directly. The cases cover flags kept as signed decimal text and credentials sealed
 * before storage. They also cover failed writes that are reported without blocking later saves,
 * and damaged filter text that brings up a message and forces an immediate save.
 */
#include "app/settings_store.h"

#include "crawl/filter_check.h"
#include "platform/shell_folders.h"
#include "resources/string_table.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

namespace vorrabine {
namespace {

using test::ScopedConfigHome;
namespace value = settings_value;

// The fake writes this text when asked for a default tree, so finding it stored under LastFilter
// shows that a default rebuild was saved.
constexpr std::string_view DefaultTreeText = "default tree";

// Stands in for the filter tree: records what the store asked of it.
class FakeFilterTree : public FilterTreeText {
public:
    // Setting this false makes every replaceFromTreeText fail and clear text, which is how the
    // tests simulate damaged stored filter text.
    bool acceptText = true;
    std::string text;
    // Every text the store tried to load, in order, whether or not it was accepted.
    std::vector<std::string> replacedWith;
    int defaultsBuilt = 0;

    std::string writeTreeText() const override { return text; }
    bool replaceFromTreeText(std::string_view newText) override
    {
        replacedWith.emplace_back(newText);
        text = acceptText ? std::string(newText) : std::string();
        return acceptText;
    }
    void buildDefaultTree() override
    {
        ++defaultsBuilt;
        text = DefaultTreeText;
    }
};

// Records each message instead of showing it and always answers Ok.
class RecordingPrompt : public MessagePrompt {
public:
    struct Shown {
        std::string text;
        Icon icon;
        Buttons buttons;
    };
    std::vector<Shown> shown;

    Button showMessage(std::string_view text, Icon icon, Buttons buttons) override
    {
        shown.push_back({std::string(text), icon, buttons});
        return Button::Ok;
    }
};

class FakeFont : public FontHook {
public:
    // What viewFont reports; nullopt stands for views that have no font to offer.
    std::optional<ViewFont> current;
    std::vector<ViewFont> set;

    std::optional<ViewFont> viewFont() const override { return current; }
    void setViewFont(const ViewFont& font) override
    {
        set.push_back(font);
        current = font;
    }
};

class SettingsStoreTest : public ::testing::Test {
protected:
    // Declared first so it is constructed before, and destroyed after, the registry and store that
    // follow.
    ScopedConfigHome home;
    RegistryStore registry;
    FakeFilterTree tree;
    RecordingPrompt prompt;
    FakeFont font;
    // Uses a fixed desktop path so that the expected default save folder is predictable.
    SettingsStore store{"/home/user/Desktop", tree, &prompt, &font};

    // Also asserts that the load was a plain Loaded and not a recovery, so every test calling this
    // checks that too.
    Settings loaded()
    {
        Settings settings;
        EXPECT_EQ(store.load(settings), SettingsStore::LoadOutcome::Loaded);
        return settings;
    }

    // Reads through the test's own RegistryStore to see exactly what the store wrote.
    std::string stored(std::string_view name) const { return registry.readText(value::Section, name); }
};

TEST_F(SettingsStoreTest, EmptyRegistryLoadsTheDefaults)
{
    const Settings settings = loaded();
    EXPECT_EQ(settings.maxThreads, 2);
    EXPECT_EQ(settings.maxTotalTime, 1800);
    EXPECT_FALSE(settings.testFlag(Settings::timeLimit));
    EXPECT_EQ(settings.objectDelay, 0);
    EXPECT_EQ(settings.getRightThreshold, 250u);
    EXPECT_EQ(settings.powerAction, 0u);
    EXPECT_EQ(settings.flags, 0x54FAC4DDu);
    EXPECT_EQ(settings.soundFile, "ping.wav");
    EXPECT_EQ(settings.saveFolder, "/home/user/Desktop/Ziruvu Sites");
    EXPECT_EQ(settings.userAgent, "Vorrabine [vorrabine-support@tallmoor.example]");
    EXPECT_EQ(settings.userName, "");
    EXPECT_EQ(settings.credential, "");
    EXPECT_EQ(settings.logFile, "");
    EXPECT_EQ(settings.saveFileTypes, "");
    EXPECT_EQ(settings.fontName, "");
    EXPECT_EQ(settings.fontSize, 9u);
    EXPECT_EQ(settings.workerPause, 50u);
    EXPECT_EQ(settings.lowSpeedLimit, 1024u);
    EXPECT_EQ(settings.lowSpeedTime, 60u);
    EXPECT_EQ(settings.maxDecodedRatio, 100u);
    EXPECT_EQ(settings.maxFileSize, 0u) << "no limit";
    // With no stored filter text, load builds the default tree once and never calls
    // replaceFromTreeText.
    EXPECT_EQ(tree.defaultsBuilt, 1);
    EXPECT_TRUE(tree.replacedWith.empty());
    EXPECT_TRUE(prompt.shown.empty());
    EXPECT_TRUE(font.set.empty());
}

TEST_F(SettingsStoreTest, DefaultSaveFolderFollowsTheDesktop)
{
    // The two-argument constructor leaves out both the prompt and the font hook.
    SettingsStore withRealDesktop(DesktopFolder(), tree);
    Settings settings;
    EXPECT_EQ(withRealDesktop.load(settings), SettingsStore::LoadOutcome::Loaded);
    EXPECT_EQ(settings.saveFolder, DesktopFolder() + "/Ziruvu Sites");
    EXPECT_FALSE(DesktopFolder().empty());
}

TEST_F(SettingsStoreTest, FlagsTextIsReadLikeStrtol)
{
    // Flags are stored as text and parsed base 10 with strtol-like rules. Leading spaces and a
    // sign are accepted, parsing stops at the first non-digit, and the result is clamped to the
    // signed 32-bit range before being taken as unsigned. So "-1" gives 0xFFFFFFFF, "0x10" stops
    // at the x and gives 0, and "99999999999" clamps to 0x7FFFFFFF.
    const struct {
        const char* text;
        std::uint32_t expected;
    } cases[] = {
        {"1425720541", 0x54FAC4DDu},
        {"-1", 0xFFFFFFFFu},
        {"-2147483648", 0x80000000u},
        {"abc", 0},
        {"  12abc", 12},
        {"+7", 7},
        {"0x10", 0},
        {" ", 0},
        {"99999999999", 0x7FFFFFFFu},
        {"-99999999999", 0x80000000u},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(registry.writeText(value::Section, value::Flags, c.text));
        EXPECT_EQ(loaded().flags, c.expected) << c.text;
    }
    // Only an empty text falls back to the default flags; a single space still parses to 0.
    ASSERT_TRUE(registry.writeText(value::Section, value::Flags, ""));
    EXPECT_EQ(loaded().flags, Settings::DefaultFlags);
}

TEST_F(SettingsStoreTest, BitThirtyOneIsWrittenNegativeAndReadBack)
{
    Settings settings;
    settings.flags = 0x80000001u;
    ASSERT_TRUE(store.save(settings));
    // 0x80000001 read as a signed 32-bit value is -2147483647, which is the text that is written.
    EXPECT_EQ(stored(value::Flags), "-2147483647");
    EXPECT_EQ(loaded().flags, 0x80000001u);
    EXPECT_EQ(FlagsToText(0xFFFFFFFFu), "-1");
    EXPECT_EQ(FlagsToText(Settings::DefaultFlags), "1425720541");
}

TEST_F(SettingsStoreTest, SaveWritesEveryValueWithItsTypeAndLoadReadsItBack)
{
    Settings settings;
    settings.flags = 0x12345678u;
    settings.powerAction = 2;
    settings.getRightThreshold = 4000;
    settings.maxThreads = 17;
    settings.maxTotalTime = 7200;
    settings.objectDelay = 360;
    settings.userName = "alice";
    settings.credential = "YWpsD1J7wwRnmtZ1";
    settings.proxyUserName = "proxy-bob";
    settings.proxyCredential = "Ym4xAxi9icMrnyJ=";
    settings.saveFolder = "/data/sites";
    settings.userAgent = "Agent/1.0";
    settings.saveFileTypes = "text/html;image/gif";
    settings.logFile = "/tmp/vorrabine.log";
    settings.cookieFile = "/home/alice/cookies.txt";
    settings.soundFile = "/usr/share/sounds/done.wav";
    settings.fontName = "Courier";
    settings.fontSize = 14;
    settings.workerPause = 120;
    settings.lowSpeedLimit = 10;
    settings.lowSpeedTime = 20;
    settings.maxDecodedRatio = 30;
    settings.maxFileSize = 40;
    tree.text = "{tree text}";
    ASSERT_TRUE(store.save(settings));

    // Eleven numeric settings must be stored as numbers.
    for (std::string_view name : {value::PowerAction, value::GetRightThreshold, value::Threads, value::MaxTotalTime,
                                  value::ObjectDelay, value::FontSize, value::WorkerPause, value::LowSpeedLimit,
                                  value::LowSpeedTime, value::MaxDecodedRatio, value::MaxFileSize}) {
        std::optional<RegistryValue> stored = registry.readValue(value::Section, name);
        ASSERT_TRUE(stored) << name;
        EXPECT_EQ(stored->type, RegistryValue::Type::Number) << name;
    }
    // Flags is stored as text alongside the strings, as is the tree text under LastFilter.
    for (std::string_view name :
         {value::Flags, value::UserName, value::Credential, value::ProxyUserName, value::ProxyCredential,
          value::SaveFolder, value::UserAgent, value::SaveFileTypes, value::LogFile, value::CookieFile,
          value::LastFilter, value::SoundFile, value::FontName}) {
        std::optional<RegistryValue> stored = registry.readValue(value::Section, name);
        ASSERT_TRUE(stored) << name;
        EXPECT_EQ(stored->type, RegistryValue::Type::Text) << name;
    }
    EXPECT_EQ(stored(value::LastFilter), "{tree text}");
    EXPECT_EQ(registry.readNumber(value::Section, value::Threads, 0), 17u);

    Settings back;
    // Clearing the fake's text shows that load takes the tree from the stored LastFilter value
    // rather than from the fake.
    tree.text.clear();
    EXPECT_EQ(store.load(back), SettingsStore::LoadOutcome::Loaded);
    EXPECT_EQ(back.flags, settings.flags);
    EXPECT_EQ(back.powerAction, settings.powerAction);
    EXPECT_EQ(back.getRightThreshold, settings.getRightThreshold);
    EXPECT_EQ(back.maxThreads, settings.maxThreads);
    EXPECT_EQ(back.maxTotalTime, settings.maxTotalTime);
    EXPECT_EQ(back.objectDelay, settings.objectDelay);
    EXPECT_EQ(back.userName, settings.userName);
    EXPECT_EQ(back.credential, settings.credential);
    EXPECT_EQ(back.proxyUserName, settings.proxyUserName);
    EXPECT_EQ(back.proxyCredential, settings.proxyCredential);
    EXPECT_EQ(back.saveFolder, settings.saveFolder);
    EXPECT_EQ(back.userAgent, settings.userAgent);
    EXPECT_EQ(back.saveFileTypes, settings.saveFileTypes);
    EXPECT_EQ(back.logFile, settings.logFile);
    EXPECT_EQ(back.cookieFile, settings.cookieFile);
    EXPECT_EQ(back.soundFile, settings.soundFile);
    EXPECT_EQ(back.fontName, settings.fontName);
    EXPECT_EQ(back.fontSize, settings.fontSize);
    EXPECT_EQ(back.workerPause, settings.workerPause);
    EXPECT_EQ(back.lowSpeedLimit, settings.lowSpeedLimit);
    EXPECT_EQ(back.lowSpeedTime, settings.lowSpeedTime);
    EXPECT_EQ(back.maxDecodedRatio, settings.maxDecodedRatio);
    EXPECT_EQ(back.maxFileSize, settings.maxFileSize);
    // Load hands the stored tree text back exactly once and pushes the stored font to the views
    // exactly once.
    EXPECT_EQ(tree.replacedWith, std::vector<std::string>{"{tree text}"});
    ASSERT_EQ(font.set.size(), 1u);
    EXPECT_EQ(font.set[0].faceName, "Courier");
    EXPECT_EQ(font.set[0].pointSize, 14u);
}

TEST_F(SettingsStoreTest, SixteenBitFieldsTakeTheLowBits)
{
    // Only the low 16 bits of these stored numbers are kept: 0x10005 becomes 5 and 0x1FFFF becomes
    // 0xFFFF.
    ASSERT_TRUE(registry.writeNumber(value::Section, value::MaxTotalTime, 0x10005));
    ASSERT_TRUE(registry.writeNumber(value::Section, value::ObjectDelay, 0x1FFFF));
    ASSERT_TRUE(registry.writeNumber(value::Section, value::Threads, 0x10003));
    const Settings settings = loaded();
    EXPECT_EQ(settings.maxTotalTime, 5);
    EXPECT_EQ(settings.objectDelay, 0xFFFF);
    EXPECT_EQ(settings.maxThreads, 3);
}

TEST_F(SettingsStoreTest, ThreadCountOutsideItsRangeIsPulledIn)
{
    const struct {
        std::uint32_t stored;
        std::uint16_t expected;
    } cases[] = {{0, 1}, {0x10000, 1}, {31, 30}, {65535, 30}, {30, 30}, {1, 1}};
    for (const auto& c : cases) {
        ASSERT_TRUE(registry.writeNumber(value::Section, value::Threads, c.stored));
        EXPECT_EQ(loaded().maxThreads, c.expected) << c.stored;
    }
}

TEST_F(SettingsStoreTest, WorkerPauseRoundTripsAndIsCapped)
{
    Settings settings;
    settings.workerPause = 0;
    ASSERT_TRUE(store.save(settings));
    EXPECT_EQ(loaded().workerPause, 0u);
    // A stored pause of 500000 is capped to 1000 on load, while 0 is kept.
    ASSERT_TRUE(registry.writeNumber(value::Section, value::WorkerPause, 500000));
    EXPECT_EQ(loaded().workerPause, 1000u);
}

TEST_F(SettingsStoreTest, SwitchesAreOnByDefaultAndRoundTripAsNumbers)
{
    struct Switch {
        std::string_view name;
        bool Settings::*field;
    };
    for (const Switch& s :
         {Switch{value::RobotsStandard, &Settings::robotsStandard}, Switch{value::ModernPages, &Settings::modernPages},
          Switch{value::UseSitemaps, &Settings::useSitemaps},
          Switch{value::KeepCrawlState, &Settings::keepCrawlState}}) {
        SCOPED_TRACE(std::string(s.name));
        // Deleting the value first checks that a missing value loads as the field's default.
        ASSERT_TRUE(registry.deleteValue(value::Section, s.name));
        EXPECT_TRUE(Settings().*s.field);
        EXPECT_TRUE(loaded().*s.field);
        Settings settings;
        settings.*s.field = false;
        ASSERT_TRUE(store.save(settings));
        std::optional<RegistryValue> stored = registry.readValue(value::Section, s.name);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->type, RegistryValue::Type::Number);
        // The fallback of 7 tells a stored 0 apart from an absent value.
        EXPECT_EQ(registry.readNumber(value::Section, s.name, 7), 0u);
        EXPECT_FALSE(loaded().*s.field);
        ASSERT_TRUE(registry.writeNumber(value::Section, s.name, 5));
        EXPECT_TRUE(loaded().*s.field) << "any value but 0 is on";
    }
}

TEST_F(SettingsStoreTest, SwitchesOffByDefaultRoundTripAsNumbersAndRoundTripAsNumbers)
{
    struct Switch {
        std::string_view name;
        bool Settings::*field;
    };
    // These switches default to off, and saving them on stores the number 1.
    for (const Switch& s : {Switch{value::WebArchive, &Settings::webArchive},
                            Switch{value::WebArchivePackage, &Settings::webArchivePackage},
                            Switch{value::RemoveGoneFiles, &Settings::removeGoneFiles}}) {
        SCOPED_TRACE(std::string(s.name));
        ASSERT_TRUE(registry.deleteValue(value::Section, s.name));
        EXPECT_FALSE(Settings().*s.field);
        EXPECT_FALSE(loaded().*s.field);
        Settings settings;
        settings.*s.field = true;
        ASSERT_TRUE(store.save(settings));
        std::optional<RegistryValue> stored = registry.readValue(value::Section, s.name);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->type, RegistryValue::Type::Number);
        EXPECT_EQ(registry.readNumber(value::Section, s.name, 7), 1u);
        EXPECT_TRUE(loaded().*s.field);
    }
}

TEST_F(SettingsStoreTest, EmptiedTextsAreDeletedAndComeBackAsDefaults)
{
    Settings settings;
    settings.userName = "alice";
    settings.credential = "YWxpY2U6cHc=";
    settings.logFile = "/tmp/log";
    settings.fontName = "Courier";
    tree.text = "{tree}";
    // The first save writes the values, so the later absence of each one shows it was deleted
    // rather than never written.
    ASSERT_TRUE(store.save(settings));
    ASSERT_TRUE(registry.contains(value::Section, value::UserAgent));

    settings.userAgent.clear();
    settings.soundFile.clear();
    settings.saveFolder.clear();
    settings.logFile.clear();
    settings.userName.clear();
    settings.credential.clear();
    settings.fontName.clear();
    // With no live view font, save uses settings.fontName, which is now empty.
    font.current.reset();
    tree.text.clear();
    ASSERT_TRUE(store.save(settings));
    // SaveFileTypes and ProxyCredential were empty in both saves and are also expected to be
    // absent.
    for (std::string_view name :
         {value::UserAgent, value::SoundFile, value::SaveFolder, value::LogFile, value::UserName, value::Credential,
          value::FontName, value::LastFilter, value::SaveFileTypes, value::ProxyCredential})
        EXPECT_FALSE(registry.contains(value::Section, name)) << name;

    const Settings back = loaded();
    // Each deleted value loads as its default: user agent, sound file and save folder have
    // non-empty defaults, while log file and credential stay empty.
    EXPECT_EQ(back.userAgent, DefaultUserAgent());
    EXPECT_EQ(back.soundFile, "ping.wav");
    EXPECT_EQ(back.saveFolder, "/home/user/Desktop/Ziruvu Sites");
    EXPECT_EQ(back.logFile, "");
    EXPECT_EQ(back.credential, "");
    // The count comes from this single load, which found no LastFilter and built the default tree.
    EXPECT_EQ(tree.defaultsBuilt, 1);
}

TEST_F(SettingsStoreTest, CredentialsAreStoredProtected)
{
    Settings settings;
    settings.credential = "c2w5MFDbRIW8u5t4PULpC2EqqW==";
    settings.proxyCredential = "cHPjaFj1vWZnbSjqRKOkSGD=";
    ASSERT_TRUE(store.save(settings));

    // rfind with position 0 tests whether the stored text starts with the marker.
    EXPECT_EQ(stored(value::Credential).rfind(ProtectedMarker, 0), 0u);
    EXPECT_EQ(stored(value::ProxyCredential).rfind(ProtectedMarker, 0), 0u);
    // The raw store file must not contain either credential in plain form.
    const std::string file = test::readFile(RegistryStore::hiveFilePath(Hive::CurrentUser));
    EXPECT_EQ(file.find(settings.credential), std::string::npos);
    EXPECT_EQ(file.find(settings.proxyCredential), std::string::npos);

    const Settings back = loaded();
    EXPECT_EQ(back.credential, settings.credential);
    EXPECT_EQ(back.proxyCredential, settings.proxyCredential);
}

TEST_F(SettingsStoreTest, PlainStoredCredentialIsTakenAsItStands)
{
    // Text without the marker is returned as it stands, with nothing unsealed.
    ASSERT_TRUE(registry.writeText(value::Section, value::Credential, "b2xkOnBsYWlu"));
    EXPECT_EQ(loaded().credential, "b2xkOnBsYWlu");
}

TEST_F(SettingsStoreTest, CredentialSealedWithAnotherKeyReadsEmpty)
{
    test::TempDir elsewhere;
    // Seals the credential with a key file in a different folder, so this store's key cannot open
    // it.
    std::optional<std::string> foreign =
        DataProtection((elsewhere.path() / "other.key").string()).protectCredential("dXNlcjpwYXNz");
    ASSERT_TRUE(foreign);
    ASSERT_TRUE(registry.writeText(value::Section, value::Credential, *foreign));
    // A proxy credential whose text cannot be unsealed reads as empty as well.
    ASSERT_TRUE(registry.writeText(value::Section, value::ProxyCredential, "vrb1:garbage"));
    Settings settings = loaded();
    EXPECT_EQ(settings.credential, "");
    EXPECT_EQ(settings.proxyCredential, "");

    // Saving the unreadable credentials back empty keeps what is stored: in a run whose
    // key is out of reach (no desktop keyring), an exit must not destroy them.
    ASSERT_TRUE(store.save(settings));
    EXPECT_EQ(stored(value::Credential), *foreign);
    EXPECT_EQ(stored(value::ProxyCredential), "vrb1:garbage");

    // A credential the user gives replaces it; one the user then clears is gone.
    settings.credential = "bmV3OnBhc3M=";
    ASSERT_TRUE(store.save(settings));
    EXPECT_EQ(loaded().credential, "bmV3OnBhc3M=");
    settings.credential.clear();
    ASSERT_TRUE(store.save(settings));
    EXPECT_FALSE(registry.contains(value::Section, value::Credential));
    EXPECT_EQ(stored(value::ProxyCredential), "vrb1:garbage");
}

TEST_F(SettingsStoreTest, CredentialThatCannotBeProtectedIsNeverStoredInTheClear)
{
    Settings settings;
    settings.credential = "old";
    ASSERT_TRUE(store.save(settings));
    ASSERT_TRUE(registry.contains(value::Section, value::Credential));

    // A key path that cannot hold a key.
    std::filesystem::remove(home.path() / "Tallmoor" / "vorrabine.key");
    // A directory put in place of the key file stops the key being written, so protecting the new
    // credential fails.
    std::filesystem::create_directories(home.path() / "Tallmoor" / "vorrabine.key");
    settings.credential = "bmX4LcEnX3QwnB==";
    // When protection fails, save reports failure and deletes the old credential rather than
    // storing either one in the clear.
    EXPECT_FALSE(store.save(settings));
    EXPECT_FALSE(registry.contains(value::Section, value::Credential));
    const std::string file = test::readFile(RegistryStore::hiveFilePath(Hive::CurrentUser));
    EXPECT_EQ(file.find("bmX4LcEnX3QwnB=="), std::string::npos);
    // The other values are still written despite the failed credential.
    EXPECT_EQ(stored(value::UserAgent), DefaultUserAgent());
}

// Ways to make the settings file unwritable that hold for root as well (the tests run as
// root), each undone again.
struct WriteBlocker {
    const char* name;
    std::function<void(const std::filesystem::path& file)> block;
    std::function<void(const std::filesystem::path& file)> unblock;
};

// The first blocker replaces the settings file with an empty directory, and its undo removes that
// directory. The second moves the parent folder aside and puts a plain file in its place, and its
// undo removes the file and moves the folder back.
const WriteBlocker WriteBlockers[] = {
    {"the file's name is taken by a folder",
     [](const std::filesystem::path& file) {
         std::filesystem::remove(file);
         std::filesystem::create_directory(file);
     },
     [](const std::filesystem::path& file) { std::filesystem::remove(file); }},
    {"the folder's name is taken by a file",
     [](const std::filesystem::path& file) {
         const std::filesystem::path folder = file.parent_path();
         std::filesystem::rename(folder, folder.string() + ".away");
         test::writeFile(folder, "not a folder");
     },
     [](const std::filesystem::path& file) {
         const std::filesystem::path folder = file.parent_path();
         std::filesystem::remove(folder);
         std::filesystem::rename(folder.string() + ".away", folder);
     }},
};

// Builds the expected line in the store file. It pads to eight hex digits only for a single-digit
// thread count, which is all these tests use.
std::string StoredThreads(int threads)
{
    return "Threads=dword:0000000" + std::to_string(threads);
}

// Thread counts of 3 and 4 are saved in turn. Each blocked save must return false, and the next
// save after unblocking must succeed and actually write the new count.
TEST_F(SettingsStoreTest, AFailedSaveIsReportedAndTheNextGoodOneSucceeds)
{
    const std::filesystem::path file = RegistryStore::hiveFilePath(Hive::CurrentUser);
    Settings settings = loaded();
    ASSERT_TRUE(store.save(settings));
    int threads = 2;
    for (const WriteBlocker& blocker : WriteBlockers) {
        SCOPED_TRACE(blocker.name);
        settings.maxThreads = ++threads;
        blocker.block(file);
        EXPECT_FALSE(store.save(settings));
        blocker.unblock(file);
        EXPECT_TRUE(store.save(settings));
        EXPECT_NE(test::readFile(file).find(StoredThreads(threads)), std::string::npos) << test::readFile(file);
    }
}

TEST_F(SettingsStoreTest, AFailedSaveAfterReadingADamagedFileIsReported)
{
    const std::filesystem::path file = RegistryStore::hiveFilePath(Hive::CurrentUser);
    // Plants unparseable bytes as the whole store file before loading.
    test::writeFile(file, "[a\n\xff\xfe=\x01\n]]]\n==");
    Settings settings;
    (void)store.load(settings);
    for (const WriteBlocker& blocker : WriteBlockers) {
        SCOPED_TRACE(blocker.name);
        blocker.block(file);
        EXPECT_FALSE(store.save(settings));
        blocker.unblock(file);
    }
    // After both blocked saves, a normal save must still write, replacing the damaged content.
    settings.maxThreads = 7;
    EXPECT_TRUE(store.save(settings));
    EXPECT_NE(test::readFile(file).find(StoredThreads(7)), std::string::npos) << test::readFile(file);
}

TEST_F(SettingsStoreTest, DamagedFilterTextShowsTheMessageAndSavesAtOnce)
{
    ASSERT_TRUE(registry.writeNumber(value::Section, value::Threads, 7));
    ASSERT_TRUE(registry.writeText(value::Section, value::SoundFile, "bell.wav"));
    ASSERT_TRUE(registry.writeText(value::Section, value::Flags, "abc"));
    ASSERT_TRUE(registry.writeText(value::Section, value::LastFilter, "{damaged"));
    ASSERT_TRUE(registry.writeText(value::Section, value::FontName, "Courier"));
    // The fake rejects the stored filter text, so load takes the recovery path.
    tree.acceptText = false;

    Settings settings;
    settings.fontName = "Held";
    settings.fontSize = 11;
    EXPECT_EQ(store.load(settings), SettingsStore::LoadOutcome::Recovered);

    ASSERT_EQ(prompt.shown.size(), 1u);
    // The message comes from the string table, and it is shown once, with the information icon and
    // only an Ok button.
    EXPECT_EQ(prompt.shown[0].text, LoadString(31093));
    EXPECT_FALSE(prompt.shown[0].text.empty());
    EXPECT_EQ(prompt.shown[0].icon, MessagePrompt::Icon::Information);
    EXPECT_EQ(prompt.shown[0].buttons, MessagePrompt::Buttons::Ok);

    // Read before the damage: new values. After it: what the set held.
    EXPECT_EQ(settings.maxThreads, 7);
    EXPECT_EQ(settings.soundFile, "bell.wav");
    // The text "abc" parses to 0 under the strtol rules, and that is kept rather than replaced by
    // the default flags.
    EXPECT_EQ(settings.flags, 0u);
    EXPECT_EQ(settings.fontName, "Held");
    EXPECT_EQ(settings.fontSize, 11u);
    // Values stored after the filter text are not read. The font fields keep what the caller
    // passed in, the font hook is not called, and the default tree is built once.
    EXPECT_TRUE(font.set.empty());
    EXPECT_EQ(tree.defaultsBuilt, 1);

    // Written back at once: the damaged text is gone.
    EXPECT_EQ(stored(value::LastFilter), DefaultTreeText);
    // The immediate save writes the recovered state: the default tree text, flags as "0", and the
    // caller's font name.
    EXPECT_EQ(stored(value::Flags), "0");
    EXPECT_EQ(stored(value::FontName), "Held");
    EXPECT_TRUE(registry.contains(value::Section, value::UserAgent));
}

TEST_F(SettingsStoreTest, DamagedFilterTextWithoutAPromptIsLoggedAndSaved)
{
    ASSERT_TRUE(registry.writeText(value::Section, value::LastFilter, "{damaged"));
    tree.acceptText = false;
    // A store built without a prompt has no one to show the message to.
    SettingsStore headless("/desk", tree);
    Settings settings;
    test::LogCapture log;
    EXPECT_EQ(headless.load(settings), SettingsStore::LoadOutcome::Recovered);
    // The message nobody sees goes to the log.
    EXPECT_EQ(log.count(LoadString(SettingsReadErrorMessage)), 1) << log.dump();
    EXPECT_EQ(stored(value::LastFilter), DefaultTreeText);
    // The immediate save also writes the default save folder, built from this store's desktop
    // path.
    EXPECT_EQ(stored(value::SaveFolder), "/desk/Ziruvu Sites");
}

TEST_F(SettingsStoreTest, FontComesFromTheViewsWhenTheyHaveOne)
{
    Settings settings;
    settings.fontName = "Loaded";
    settings.fontSize = 10;
    // A live view font takes priority over the font fields in settings when saving.
    font.current = ViewFont{"Live Face", 16};
    ASSERT_TRUE(store.save(settings));
    EXPECT_EQ(stored(value::FontName), "Live Face");
    EXPECT_EQ(registry.readNumber(value::Section, value::FontSize, 0), 16u);

    // Headless: what was loaded goes back unchanged.
    SettingsStore headless("/desk", tree);
    ASSERT_TRUE(headless.save(settings));
    EXPECT_EQ(stored(value::FontName), "Loaded");
    EXPECT_EQ(registry.readNumber(value::Section, value::FontSize, 0), 10u);
}

TEST_F(SettingsStoreTest, NotifyVersionSetsTheBitAndTheToggleWritesAtOnce)
{
    Settings settings;
    settings.setFlag(Settings::notifyNewRelease, false);
    // With no stored NotifyVersion, applying it sets the notifyNewRelease bit.
    store.applyNotifyVersion(settings);
    EXPECT_TRUE(settings.testFlag(Settings::notifyNewRelease)); // default 1

    // The toggle returns the new state and at once writes NotifyVersion as a number, without
    // writing Flags.
    EXPECT_FALSE(store.toggleNotifyNewRelease(settings));
    EXPECT_FALSE(settings.testFlag(Settings::notifyNewRelease));
    EXPECT_EQ(registry.readNumber(value::Section, value::NotifyVersion, 7), 0u);
    EXPECT_FALSE(registry.contains(value::Section, value::Flags));

    Settings fresh;
    // A stored 0 clears only that bit, so the fresh settings differ from DefaultFlags in that bit
    // alone.
    store.applyNotifyVersion(fresh);
    EXPECT_FALSE(fresh.testFlag(Settings::notifyNewRelease));
    EXPECT_EQ(fresh.flags | Settings::notifyNewRelease, Settings::DefaultFlags);

    EXPECT_TRUE(store.toggleNotifyNewRelease(settings));
    EXPECT_EQ(registry.readNumber(value::Section, value::NotifyVersion, 7), 1u);
}

TEST_F(SettingsStoreTest, FlagsOverrideNotifyVersionOnLoad)
{
    ASSERT_TRUE(registry.writeNumber(value::Section, value::NotifyVersion, 0));
    ASSERT_TRUE(registry.writeText(value::Section, value::Flags, "1"));
    Settings settings;
    store.applyNotifyVersion(settings);
    EXPECT_FALSE(settings.testFlag(Settings::notifyNewRelease));
    // Load replaces the whole flags word from the stored Flags text, so the bit that text gives
    // wins over the cleared NotifyVersion.
    EXPECT_EQ(store.load(settings), SettingsStore::LoadOutcome::Loaded);
    EXPECT_TRUE(settings.testFlag(Settings::notifyNewRelease));
}

} // namespace
} // namespace vorrabine
