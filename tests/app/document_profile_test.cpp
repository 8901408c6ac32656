/*
 * Tests writing and reading profile files, each of which carries a root URL, a filter tree text
 * and a set of crawl settings. Most tests write a profile through a second document over a
 * controller and filter of its own, then read it into the fixture's document and compare the two.
 * They cover the round trip with protected credentials, the question asked before the save folder
 * and log file move, command-line mode applying the folders without a question, clamping of
 * out-of-range numbers, and openInput trying a profile, then a batch file, then a URL.
 */
#include "tests/app/doc_fixture.h"

#include "app/profile_file.h"
#include "platform/data_protection.h"

#include <filesystem>

namespace vorrabine::test {
namespace {

namespace fs = std::filesystem;

// A filter tree text that must come back unchanged from a profile round trip.
constexpr const char* TreeText = "{3;0}{3;1{1;1,51200}}";

class DocumentProfileTest : public DocFixture {
protected:
    // Options that differ from the stored ones in every field a profile carries.
    void changeEveryProfileField(Settings& s)
    {
        // A field lost while writing or reading would then show as a mismatch in the round-trip
        // test.
        s.flags = 0x80000013;
        s.userName = "alice";
        s.proxyUserName = "proxy-bob";
        s.credential = "YWxcN1T6w3LerkR7";
        s.proxyCredential = "Ym4xAxi9icMrnyJ=";
        s.maxThreads = 7;
        s.saveFileTypes = "text/html;image/gif";
        s.maxTotalTime = 3600;
        // Both folders lie in profileDir, away from the fixture's save folder, so reading the
        // profile moves them and the move question comes up.
        s.saveFolder = (profileDir.path() / "sites").string();
        s.userAgent = "Agent/1.0";
        s.objectDelay = 12;
        s.logFile = (profileDir.path() / "crawl.log").string();
    }

    // A profile written by a document of its own.
    void writeProfileWithOtherFolders()
    {
        FilterTree otherFilter;
        CrawlController otherController;
        // A separate controller and filter keep the writer away from the fixture's document, so
        // whatever the fixture sees later comes only from the file.
        CVorrabineDoc writer(otherController, otherFilter, hooks());
        writer.newDocument();
        changeEveryProfileField(otherController.settings());
        ASSERT_TRUE(otherFilter.replaceFromTreeText(TreeText));
        // Passing false asks no question before setting the root.
        ASSERT_TRUE(writer.setRoot("http://www.example.com/start/", false));
        ASSERT_TRUE(writer.saveProfile(profilePath()));
        // Saving also makes the written file the writer's path.
        EXPECT_EQ(writer.path(), profilePath());
    }

    std::string profilePath() const { return (profileDir.path() / "site.vorr").string(); }

    TempDir profileDir;
};

TEST_F(DocumentProfileTest, AProfileWrittenAndReadBackGivesTheSameRootTreeAndSettings)
{
    writeProfileWithOtherFolders();
    Settings expected;
    changeEveryProfileField(expected);

    // doc() builds this document in normal mode, so the folder question is asked; the prompt's
    // default answer, Yes, lets the folders move, so every field can match expected.
    ASSERT_TRUE(doc().readProfile(profilePath()));
    EXPECT_EQ(controller.tree().root().url(), "http://www.example.com/start/");
    EXPECT_EQ(filter.writeTreeText(), TreeText);
    const Settings& s = controller.settings();
    EXPECT_EQ(s.flags, expected.flags);
    EXPECT_EQ(s.userName, expected.userName);
    EXPECT_EQ(s.proxyUserName, expected.proxyUserName);
    EXPECT_EQ(s.credential, expected.credential);
    EXPECT_EQ(s.proxyCredential, expected.proxyCredential);
    EXPECT_EQ(s.maxThreads, expected.maxThreads);
    EXPECT_EQ(s.saveFileTypes, expected.saveFileTypes);
    EXPECT_EQ(s.maxTotalTime, expected.maxTotalTime);
    EXPECT_EQ(s.saveFolder, expected.saveFolder);
    EXPECT_EQ(s.userAgent, expected.userAgent);
    EXPECT_EQ(s.objectDelay, expected.objectDelay);
    EXPECT_EQ(s.logFile, expected.logFile);
    // Zero is the value StoreTestSettings stored, not a value read from the profile.
    EXPECT_EQ(s.workerPause, 0u) << "what a profile does not carry stays";

    // The credentials are stored protected, never in the clear.
    const std::string bytes = readFile(profilePath());
    EXPECT_EQ(bytes.find("YWxcN1T6w3LerkR7"), std::string::npos);
    // The file opens with the two leading bytes that openInput checks when telling a profile from
    // a batch file.
    EXPECT_EQ(bytes.substr(0, 2), std::string("\x08\x00", 2));
}

TEST_F(DocumentProfileTest, MovingTheFoldersIsAskedNamingBothPathsAndNoKeepsThem)
{
    writeProfileWithOtherFolders();
    // doc() is called before ownFolder is read, so the stored settings are loaded first.
    doc();
    const std::string ownFolder = controller.settings().saveFolder;
    // No refuses only the folder move; the single question must name both new paths.
    prompt.answer = MessagePrompt::Button::No;
    ASSERT_TRUE(doc().readProfile(profilePath()));
    ASSERT_EQ(prompt.questions.size(), 1u);
    const std::string& question = prompt.questions[0];
    EXPECT_NE(question.find((profileDir.path() / "sites").string()), std::string::npos) << question;
    EXPECT_NE(question.find((profileDir.path() / "crawl.log").string()), std::string::npos) << question;

    EXPECT_EQ(controller.settings().saveFolder, ownFolder);
    // The log file is refused together with the save folder, so it keeps its empty stored value.
    EXPECT_EQ(controller.settings().logFile, "");
    // The rest of the profile applies.
    EXPECT_EQ(controller.settings().maxThreads, 7);
    EXPECT_EQ(controller.settings().userAgent, "Agent/1.0");
    EXPECT_EQ(filter.writeTreeText(), TreeText);
    EXPECT_EQ(controller.tree().root().url(), "http://www.example.com/start/");

    // Yes takes them; reading it again asks nothing, as nothing moves any more.
    prompt.answer = MessagePrompt::Button::Yes;
    ASSERT_TRUE(doc().readProfile(profilePath()));
    EXPECT_EQ(controller.settings().saveFolder, (profileDir.path() / "sites").string());
    EXPECT_EQ(controller.settings().logFile, (profileDir.path() / "crawl.log").string());
    // The third read finds the folders already equal to the profile's, so no question is added and
    // the count stays at two.
    ASSERT_TRUE(doc().readProfile(profilePath()));
    EXPECT_EQ(prompt.questions.size(), 2u);
}

TEST_F(DocumentProfileTest, CommandLineModeAppliesTheFoldersWithoutAskingAndLogsThem)
{
    writeProfileWithOtherFolders();
    // Set before the first doc() call, because the fixture reads it only when it makes the
    // document.
    commandLineMode = true;
    ASSERT_TRUE(doc().readProfile(profilePath()));
    EXPECT_TRUE(prompt.questions.empty());
    EXPECT_EQ(controller.settings().saveFolder, (profileDir.path() / "sites").string());
    EXPECT_TRUE(log.contains("Save folder: " + (profileDir.path() / "sites").string())) << log.dump();
    EXPECT_TRUE(log.contains("Log file: " + (profileDir.path() / "crawl.log").string())) << log.dump();
}

TEST_F(DocumentProfileTest, OutOfRangeNumbersAndAnEmptySaveFolderAreNotTaken)
{
    // Each number is outside its allowed range and the tree text makes nothing; reading still
    // succeeds, clamping each number to its nearest bound and keeping the current save folder.
    ProfileData profile;
    profile.rootUrl = "http://www.example.com/";
    profile.filterTreeText = "not a tree";
    profile.settings.maxThreads = 0;
    profile.settings.maxTotalTime = 0;
    profile.settings.objectDelay = 65535;
    profile.settings.saveFolder = "";
    ASSERT_TRUE(WriteProfileFile(profilePath(), profile, DataProtection()));
    doc();
    const std::string ownFolder = controller.settings().saveFolder;
    ASSERT_TRUE(doc().readProfile(profilePath()));
    // An empty save folder counts as no move, so nothing is asked.
    EXPECT_TRUE(prompt.questions.empty());
    EXPECT_EQ(controller.settings().saveFolder, ownFolder);
    EXPECT_EQ(controller.settings().maxThreads, Settings::MinThreads);
    EXPECT_EQ(controller.settings().maxTotalTime, Settings::MinMaxTotalTime);
    EXPECT_EQ(controller.settings().objectDelay, Settings::MaxObjectDelay);
    EXPECT_EQ(filter.writeTreeText(), "{9;0;1}") << "a tree text that makes nothing gives the default tree";
}

TEST_F(DocumentProfileTest, OpenInputTriesAProfileThenABatchFileThenAUrl)
{
    writeProfileWithOtherFolders();
    // The text returned for a profile is its root, which also goes into the URL box, the URL
    // history and the title.
    OpenInputResult profile = doc().openInput(profilePath(), false);
    EXPECT_EQ(profile.kind, InputKind::Profile);
    EXPECT_EQ(profile.text, "http://www.example.com/start/");
    EXPECT_EQ(listener.urlBox, "http://www.example.com/start/");
    EXPECT_EQ(doc().urlHistory().entries().front(), "http://www.example.com/start/");
    EXPECT_EQ(doc().title(), "www.example.com/start/");
    EXPECT_EQ(listener.filterReplacements, 1) << "the filter bar is told of the profile's tree";

    // A file whose first bytes are not 08 00 is read as a batch file.
    const fs::path batch = profileDir.path() / "list.txt";
    // Leading spaces are trimmed and the blank line is skipped, which leaves two entries.
    writeFile(batch, "  http://one.example/\n\nhttp://two.example/\n");
    prompt.questions.clear();
    OpenInputResult list = doc().openInput(batch.string(), false);
    EXPECT_EQ(list.kind, InputKind::Batch);
    EXPECT_EQ(list.text, batch.string());
    EXPECT_EQ(listener.batchRows, (std::vector<std::string>{"http://one.example/", "http://two.example/"}));
    // Opening a batch file asks no question.
    EXPECT_TRUE(prompt.questions.empty());
    EXPECT_EQ(controller.tree().root().url(), "http://www.example.com/start/") << "a batch leaves the root";

    // A truncated profile is no profile, and yields no batch entry either: a URL.
    const std::string bytes = readFile(profilePath());
    const fs::path truncated = profileDir.path() / "cut.vorr";
    // Cutting the last three bytes keeps the two leading bytes intact, yet the file is still not
    // read as a profile.
    writeFile(truncated, bytes.substr(0, bytes.size() - 3));
    OpenInputResult cut = doc().openInput(truncated.string(), false);
    EXPECT_EQ(cut.kind, InputKind::Url);
    // Seven is still the thread count from the profile read earlier.
    EXPECT_EQ(controller.settings().maxThreads, 7) << "nothing of it applied";

    // A URL; a root never fetched is no download to clear, so nothing is asked.
    prompt.answer = MessagePrompt::Button::No;
    prompt.questions.clear();
    // With No as the answer, any question would refuse the new root; the root still changes, so
    // none was asked.
    OpenInputResult url = doc().openInput("http://three.example/", false);
    EXPECT_EQ(url.kind, InputKind::Url);
    EXPECT_TRUE(prompt.questions.empty());
    EXPECT_EQ(controller.tree().root().url(), "http://three.example/");
    EXPECT_EQ(listener.filterReplacements, 1) << "batch files and URLs leave the filter alone";
}

} // namespace
} // namespace vorrabine::test
