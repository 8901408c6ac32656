/*
 * Exercises RegistryStore, which keeps registry-style keys, sections and typed values in one INI
 * file per hive under the configuration folder. Each test sets up its own folder with
 * ScopedConfigHome, and FreshCopy rereads the written file from a second folder so that only what
 * reached disk can answer. The tests cover type-strict reads, escaping of awkward names and texts,
 * list order, and deletion of values, sections and whole key trees. They also cover atomic
 * whole-file replacement, RegistryWriteBatch deferral, concurrent writers, recovery from a damaged
 * file, and a failed write being carried by the next good one.
 */
#include "platform/registry_store.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace vorrabine {
namespace {

using test::ScopedConfigHome;

// Keeps only the names, in the order listValues returned them, so order checks compare plain
// string vectors.
std::vector<std::string> namesOf(const std::vector<RegistryValue>& values)
{
    std::vector<std::string> names;
    for (const RegistryValue& value : values)
        names.push_back(value.name);
    return names;
}

// Reads the hive's file as another process would: copied into a fresh configuration
// folder, so nothing cached in this process can answer.
class FreshCopy {
public:
    explicit FreshCopy(Hive hive = Hive::CurrentUser)
    {
        // The source path is taken before the new ScopedConfigHome exists, because hiveFilePath
        // follows whatever configuration folder is current.
        const std::filesystem::path source = RegistryStore::hiveFilePath(hive);
        m_home = std::make_unique<ScopedConfigHome>();
        // The same call now names the file inside the new folder, which is where the copy goes.
        const std::filesystem::path target = RegistryStore::hiveFilePath(hive);
        std::filesystem::create_directories(target.parent_path());
        std::filesystem::copy_file(source, target);
    }

private:
    // The redirected folder lasts as long as this object, so stores created after it read the copy
    // until the FreshCopy goes out of scope.
    std::unique_ptr<ScopedConfigHome> m_home;
};

TEST(RegistryStore, TextsAndNumbersKeepTheirTypes)
{
    ScopedConfigHome home;
    RegistryStore store;
    ASSERT_TRUE(store.writeText("General", "User Agent", "Agent 1.0"));
    ASSERT_TRUE(store.writeNumber("General", "Threads", 7));
    // 0xFFFFFFFF checks that the full unsigned 32-bit range survives with no sign or width loss.
    ASSERT_TRUE(store.writeNumber("General", "All Bits", 0xFFFFFFFFu));
    ASSERT_TRUE(store.writeText("General", "Digits", "42"));

    EXPECT_EQ(store.readText("General", "User Agent", "x"), "Agent 1.0");
    EXPECT_EQ(store.readNumber("General", "Threads", 2), 7u);
    EXPECT_EQ(store.readNumber("General", "All Bits", 0), 0xFFFFFFFFu);
    // A value of the other type reads as the default, as a missing one does.
    EXPECT_EQ(store.readNumber("General", "Digits", 5), 5u);
    // Reads never convert: "Digits" holds the text "42" and reads as a number only by falling back
    // to the default, just as this number reads as text only by falling back.
    EXPECT_EQ(store.readText("General", "Threads", "default"), "default");
    EXPECT_EQ(store.readText("General", "Missing", "default"), "default");
    EXPECT_EQ(store.readNumber("Other", "Threads", 9), 9u);

    std::optional<RegistryValue> digits = store.readValue("General", "Digits");
    ASSERT_TRUE(digits);
    EXPECT_EQ(digits->type, RegistryValue::Type::Text);
    std::optional<RegistryValue> threads = store.readValue("General", "Threads");
    ASSERT_TRUE(threads);
    EXPECT_EQ(threads->type, RegistryValue::Type::Number);
    EXPECT_FALSE(store.readValue("General", "Missing"));
}

TEST(RegistryStore, AwkwardTextsAndNamesRoundTrip)
{
    ScopedConfigHome home;
    // Several texts look like the file's own syntax, such as the dword: prefix, a section heading,
    // quotes, separators and percent escapes. Each must come back as the same text, not be
    // reinterpreted.
    const std::vector<std::string> texts = {
        "",
        "dword:00000010",
        "sz:not a prefix",
        "a, b, c",
        "\"quoted\"",
        "semi;colon=equals # hash",
        "back\\slash/and/slash",
        "line\nbreak\r\nand tab\t",
        "  leading and trailing  ",
        "@ByteArray(x)",
        "@Variant(y)",
        "%25 %2F %",
        "\xc3\xbcnicode \xe2\x82\xac",
        std::string("nul\0inside", 10),
        "\xff\xfe not utf-8 \x80",
        "[General]",
    };
    // Names with slashes, percent signs, brackets and separators must each remain a distinct value
    // name once escaped into the file.
    const std::vector<std::string> names = {"Plain", "With Space", "slash/name", "back\\slash",
                                            "%2F",   "100%",       "General",    "\xc3\xa9t\xc3\xa9",
                                            "a=b;c", "[x]",        "@at",        "#hash"};
    {
        RegistryStore store;
        // The index serves as the value name, so a failure message points straight at the
        // offending text.
        for (std::size_t i = 0; i < texts.size(); ++i)
            ASSERT_TRUE(store.writeText("Texts", std::to_string(i), texts[i])) << i;
        for (const std::string& name : names)
            ASSERT_TRUE(store.writeText("Names", name, "value of " + name)) << name;
    }
    // The writing store sits in its own block and is gone, so the reads below go through a fresh
    // store in a copied folder and see only what was written to disk.
    FreshCopy fresh;
    RegistryStore store;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        std::optional<RegistryValue> value = store.readValue("Texts", std::to_string(i));
        ASSERT_TRUE(value) << i;
        EXPECT_EQ(value->type, RegistryValue::Type::Text) << i;
        // The type check above ensures that a text beginning with "dword:" did not come back as a
        // number.
        EXPECT_EQ(value->text, texts[i]) << i;
    }
    for (const std::string& name : names)
        EXPECT_EQ(store.readText("Names", name), "value of " + name) << name;
    // An equal count shows that no two distinct names collapsed into one entry after escaping.
    EXPECT_EQ(store.listValues("Names").size(), names.size());
}

TEST(RegistryStore, EmptyValueNameIsRefused)
{
    ScopedConfigHome home;
    RegistryStore store;
    // Writes with an empty value name fail and leave nothing behind, as the empty list confirms.
    EXPECT_FALSE(store.writeText("General", "", "x"));
    EXPECT_FALSE(store.writeNumber("General", "", 1));
    EXPECT_EQ(store.readText("General", "", "default"), "default");
    EXPECT_TRUE(store.listValues("General").empty());
}

TEST(RegistryStore, ListsComeBackInListOrderPastTen)
{
    ScopedConfigHome home;
    RegistryStore store;
    // Names are written out of order, so the expected list can only come from sorting.
    for (int i : {11, 2, 0, 10, 1, 12, 3, 4, 5, 6, 7, 8, 9})
        ASSERT_TRUE(store.writeText("URL History", std::to_string(i), "entry " + std::to_string(i)));
    ASSERT_TRUE(store.writeText("URL History", "zeta", "z"));
    ASSERT_TRUE(store.writeNumber("URL History", "Alpha", 1));

    const std::vector<RegistryValue> values = store.listValues("URL History");
    // Numeric names come first in numeric order, so "10" follows "9" instead of "1". Other names
    // follow them, with "Alpha" before "zeta" even though it was written later.
    const std::vector<std::string> expected = {"0", "1", "2",  "3",  "4",  "5",     "6",   "7",
                                               "8", "9", "10", "11", "12", "Alpha", "zeta"};
    EXPECT_EQ(namesOf(values), expected);
    ASSERT_EQ(values.size(), expected.size());
    // Index 10 is the name "10", so its text checks that the values moved along with their names.
    EXPECT_EQ(values[10].text, "entry 10");
    EXPECT_EQ(values[13].type, RegistryValue::Type::Number);
    EXPECT_EQ(values[13].number, 1u);
    EXPECT_TRUE(store.listValues("No Such Section").empty());
}

TEST(RegistryStore, ListHoldsOnlyTheSectionsOwnValues)
{
    ScopedConfigHome home;
    RegistryStore store;
    ASSERT_TRUE(store.writeText("Saved Filters", "one", "1"));
    ASSERT_TRUE(store.writeText("Saved Filters\\Nested", "inner", "2"));
    ASSERT_TRUE(store.writeText("Saved Filters 2", "other", "3"));
    // Neither the nested subkey nor the section whose name merely starts with the same text
    // appears in the parent's list.
    EXPECT_EQ(namesOf(store.listValues("Saved Filters")), std::vector<std::string>{"one"});
    EXPECT_EQ(namesOf(store.listValues("Saved Filters\\Nested")), std::vector<std::string>{"inner"});
}

// QSettings keeps keys outside any group under its own [General] heading; a real
// section of that name must stay apart from them.
TEST(RegistryStore, SectionNamedGeneralRoundTripsBesideTopLevelValues)
{
    ScopedConfigHome home;
    {
        // A store on the empty key addresses the hive root, so its "General" is a real section and
        // its "" section holds top-level values.
        RegistryStore root(Hive::CurrentUser, "");
        ASSERT_TRUE(root.writeText("General", "Inside", "section value"));
        ASSERT_TRUE(root.writeNumber("General", "Number", 3));
        ASSERT_TRUE(root.writeText("", "TopLevel", "key value"));
        // The default store writes its own General section, which must not mix with the root's.
        RegistryStore app;
        ASSERT_TRUE(app.writeText("General", "Flags", "1"));
    }
    FreshCopy fresh;
    RegistryStore root(Hive::CurrentUser, "");
    EXPECT_EQ(namesOf(root.listValues("General")), (std::vector<std::string>{"Inside", "Number"}));
    EXPECT_EQ(namesOf(root.listValues("")), std::vector<std::string>{"TopLevel"});
    EXPECT_EQ(root.readText("General", "Inside"), "section value");
    EXPECT_EQ(root.readNumber("General", "Number", 0), 3u);
    EXPECT_EQ(root.readText("", "TopLevel"), "key value");
    EXPECT_EQ(RegistryStore().readText("General", "Flags"), "1");
    // Deleting the root's General section leaves its top-level values in place.
    ASSERT_TRUE(root.deleteSection("General"));
    EXPECT_TRUE(root.listValues("General").empty());
    EXPECT_EQ(root.readText("", "TopLevel"), "key value");
}

TEST(RegistryStore, DeleteValueRemovesOnlyThatValue)
{
    ScopedConfigHome home;
    // The default store, checked below, reads these values under plain "General", so its key is
    // this store's "Vorrabine" subkey.
    RegistryStore store(Hive::CurrentUser, "Software\\Tallmoor");
    ASSERT_TRUE(store.writeText("Vorrabine\\General", "User Agent", "x"));
    ASSERT_TRUE(store.writeText("Vorrabine\\General", "Sound File", "y"));
    // A value named like a subkey: deleting it leaves the subkey alone.
    ASSERT_TRUE(store.writeText("", "Vorrabine", "value beside the subkey"));

    ASSERT_TRUE(store.deleteValue("Vorrabine\\General", "User Agent"));
    ASSERT_TRUE(store.deleteValue("", "Vorrabine"));
    // Deleting a value that was never written still reports success.
    ASSERT_TRUE(store.deleteValue("Vorrabine\\General", "Never Written"));

    EXPECT_FALSE(store.contains("Vorrabine\\General", "User Agent"));
    EXPECT_FALSE(store.contains("", "Vorrabine"));
    EXPECT_EQ(store.readText("Vorrabine\\General", "Sound File"), "y");
    FreshCopy fresh;
    // Read through the default store in a copied folder, the deletions and the kept value are both
    // on disk.
    EXPECT_FALSE(RegistryStore().contains("General", "User Agent"));
    EXPECT_EQ(RegistryStore().readText("General", "Sound File"), "y");
}

TEST(RegistryStore, DeleteSectionTakesItsSubkeysAndNothingElse)
{
    ScopedConfigHome home;
    RegistryStore store;
    ASSERT_TRUE(store.writeText("URL History", "0", "a"));
    ASSERT_TRUE(store.writeText("URL History\\Sub", "x", "b"));
    // A section whose name only begins with the deleted one is a separate key and must survive.
    ASSERT_TRUE(store.writeText("URL History 2", "0", "c"));
    ASSERT_TRUE(store.writeText("General", "Flags", "1"));

    ASSERT_TRUE(store.deleteSection("URL History"));
    FreshCopy fresh;
    RegistryStore reread;
    EXPECT_TRUE(reread.listValues("URL History").empty());
    EXPECT_TRUE(reread.listValues("URL History\\Sub").empty());
    EXPECT_EQ(reread.readText("URL History 2", "0"), "c");
    EXPECT_EQ(reread.readText("General", "Flags"), "1");
    // Deleting a section that does not exist counts as success, like deleting an absent value.
    EXPECT_TRUE(reread.deleteSection("Never There"));
}

TEST(RegistryStore, DeleteKeyTreeRemovesTheKeyWithAllSections)
{
    ScopedConfigHome home;
    RegistryStore app;
    RegistryStore sibling(Hive::CurrentUser, "Software\\Tallmoor\\Other");
    // This key only shares a text prefix with the application key, so the tree delete must match
    // whole key names.
    RegistryStore lookalike(Hive::CurrentUser, "Software\\Tallmoor\\VorrabineX");
    ASSERT_TRUE(app.writeText("General", "Flags", "1"));
    ASSERT_TRUE(app.writeText("Saved Filters", "f", "t"));
    ASSERT_TRUE(app.writeText("", "Direct", "d"));
    ASSERT_TRUE(sibling.writeText("General", "Kept", "k"));
    ASSERT_TRUE(lookalike.writeText("General", "Kept", "l"));

    // The tree delete removes the key's direct values and every section beneath it.
    ASSERT_TRUE(app.deleteKeyTree());
    EXPECT_TRUE(app.listValues("General").empty());
    EXPECT_TRUE(app.listValues("Saved Filters").empty());
    EXPECT_TRUE(app.listValues("").empty());
    EXPECT_EQ(sibling.readText("General", "Kept"), "k");
    EXPECT_EQ(lookalike.readText("General", "Kept"), "l");
    // The hive itself is never removed whole.
    EXPECT_FALSE(RegistryStore(Hive::CurrentUser, "").deleteKeyTree());
}

TEST(RegistryStore, HivesAreSeparateFiles)
{
    ScopedConfigHome home;
    RegistryStore user(Hive::CurrentUser, "Software\\headlight\\getright");
    RegistryStore machine(Hive::LocalMachine, "Software\\headlight\\getright");
    // The same key path in the two hives lands in different files, so each store reads only its
    // own value.
    ASSERT_TRUE(user.writeText("", "InstallDir", "/opt/user"));
    EXPECT_EQ(machine.readText("", "InstallDir"), "");
    ASSERT_TRUE(machine.writeText("", "InstallDir", "/opt/machine"));
    EXPECT_EQ(user.readText("", "InstallDir"), "/opt/user");
    EXPECT_NE(RegistryStore::hiveFilePath(Hive::CurrentUser), RegistryStore::hiveFilePath(Hive::LocalMachine));
    // rfind at position 0 is a starts-with test: the user hive's file lies in a subfolder of the
    // configuration folder.
    EXPECT_EQ(RegistryStore::hiveFilePath(Hive::CurrentUser).rfind(home.path().string() + "/Tallmoor/", 0), 0u);
}

TEST(RegistryStore, EveryWriteReplacesTheFileWhole)
{
    ScopedConfigHome home;
    RegistryStore store;
    ASSERT_TRUE(store.writeText("General", "First", "1"));
    const std::string path = RegistryStore::hiveFilePath(Hive::CurrentUser);
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    ASSERT_TRUE(store.writeText("General", "Second", "2"));
    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    // A new file was renamed over the old one rather than the old one rewritten in place.
    EXPECT_NE(before.st_ino, after.st_ino);
    // The new content reached the file that was renamed into place.
    const std::string text = test::readFile(path);
    EXPECT_NE(text.find("Second"), std::string::npos);
    // Only the hive files and their lock files remain, so no temporary file is left behind after
    // the rename.
    for (const auto& entry : std::filesystem::directory_iterator(home.path() / "Tallmoor"))
        EXPECT_TRUE(entry.path().extension() == ".ini" || entry.path().extension() == ".lock") << entry.path();
}

TEST(RegistryStore, BatchWritesTheFileOnceAtItsEnd)
{
    ScopedConfigHome home;
    RegistryStore store;
    const std::string path = RegistryStore::hiveFilePath(Hive::CurrentUser);
    ASSERT_TRUE(store.writeText("General", "Before", "on disk"));
    {
        // The batch is constructed with no store, yet it holds back this store's writes until it
        // ends.
        RegistryWriteBatch batch;
        ASSERT_TRUE(store.writeText("General", "Inside", "pending"));
        EXPECT_EQ(store.readText("General", "Inside"), "pending");
        // While the batch is open, reads see the pending value but the file does not hold it yet.
        EXPECT_EQ(test::readFile(path).find("pending"), std::string::npos);
        {
            RegistryWriteBatch nested;
            ASSERT_TRUE(store.writeNumber("General", "Nested", 5));
        }
        // The nested batch ending does not write the file, so only the outermost batch's end
        // saves.
        EXPECT_EQ(test::readFile(path).find("Nested"), std::string::npos);
    }
    const std::string text = test::readFile(path);
    // Both the outer and the nested writes arrive in the single write at the end.
    EXPECT_NE(text.find("pending"), std::string::npos);
    EXPECT_NE(text.find("Nested"), std::string::npos);
}

TEST(RegistryStore, WriteIsSeenByAFreshReader)
{
    ScopedConfigHome home;
    {
        RegistryStore store;
        ASSERT_TRUE(store.writeNumber("General", "Threads", 12));
        ASSERT_TRUE(store.writeText("General", "Sound File", "bell.wav"));
    }
    FreshCopy fresh;
    RegistryStore store;
    EXPECT_EQ(store.readNumber("General", "Threads", 0), 12u);
    EXPECT_EQ(store.readText("General", "Sound File"), "bell.wav");
}

TEST(RegistryStore, ConcurrentWritersLeaveAReadableFile)
{
    ScopedConfigHome home;
    // Four threads, each writing fifteen numbers to its own section and one shared value, give
    // sixty interleaved whole-file rewrites.
    constexpr int Threads = 4;
    constexpr int WritesPerThread = 15;
    std::vector<std::thread> workers;
    for (int t = 0; t < Threads; ++t) {
        workers.emplace_back([t] {
            // Each thread has its own store, so the threads share only the file on disk.
            RegistryStore store;
            const std::string section = "Worker " + std::to_string(t);
            for (int i = 0; i < WritesPerThread; ++i) {
                // Thread t stores t*1000+i under name i; thread 2's write 7, for example, holds
                // 2007.
                EXPECT_TRUE(store.writeNumber(section, std::to_string(i), static_cast<std::uint32_t>(t * 1000 + i)));
                EXPECT_TRUE(store.writeText("Shared", "last", section));
                (void)store.listValues(section);
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();

    FreshCopy fresh;
    RegistryStore store;
    for (int t = 0; t < Threads; ++t) {
        const std::vector<RegistryValue> values = store.listValues("Worker " + std::to_string(t));
        ASSERT_EQ(values.size(), static_cast<std::size_t>(WritesPerThread)) << t;
        // Every value of every thread survives in list order, so no writer's rewrite dropped
        // another's update.
        for (int i = 0; i < WritesPerThread; ++i)
            EXPECT_EQ(values[static_cast<std::size_t>(i)].number, static_cast<std::uint32_t>(t * 1000 + i));
    }
    // The shared value ends as the section name of whichever worker wrote last.
    EXPECT_EQ(store.readText("Shared", "last").rfind("Worker ", 0), 0u);
}

TEST(RegistryStore, DamagedFileReadsWhatItCanAndIsRewrittenWhole)
{
    ScopedConfigHome home;
    const std::string path = RegistryStore::hiveFilePath(Hive::CurrentUser);
    using namespace std::string_literals;
    // Unreadable lines, an unterminated heading and an empty key are mixed with a readable section
    // in the default store's spelling of General.
    test::writeFile(path,
                    "\x00\x01garbage\n[unterminated\nkey without value\n=\n"s
                        + "[Software%5CTallmoor%5CVorrabine%5CGeneral]\nThreads=dword:00000009\n"
                        + "Odd=dword:xyz\nList=a, b\n");
    RegistryStore store;
    // The dword: entry in the readable section still parses to 9 despite the garbage around it.
    EXPECT_EQ(store.readNumber("General", "Threads", 2), 9u);
    // A malformed number and a hand-written list count as missing.
    EXPECT_EQ(store.readNumber("General", "Odd", 4), 4u);
    EXPECT_EQ(store.readText("General", "List", "none"), "none");
    // The first write replaces the damaged file whole, and the reread below shows that it kept the
    // readable value beside the new one.
    ASSERT_TRUE(store.writeText("General", "Sound File", "ping.wav"));
    FreshCopy fresh;
    RegistryStore reread;
    EXPECT_EQ(reread.readText("General", "Sound File"), "ping.wav");
    EXPECT_EQ(reread.readNumber("General", "Threads", 2), 9u);
}

// The file's name taken by a folder stops even root from writing it. (Its earlier content
// is gone with the file: a file changed from outside is read again.)
TEST(RegistryStore, AFailedWriteIsReportedAndTheNextGoodOneCarriesIt)
{
    ScopedConfigHome home;
    const std::filesystem::path file = RegistryStore::hiveFilePath(Hive::CurrentUser);
    RegistryStore store;
    ASSERT_TRUE(store.writeText("General", "First", "1"));
    std::filesystem::remove(file);
    // A folder now holds the file's name, so renaming a new file over it fails.
    std::filesystem::create_directory(file);
    // Each failed write returns false but keeps its value in the store.
    EXPECT_FALSE(store.writeText("General", "Blocked", "2"));
    EXPECT_FALSE(store.writeText("General", "Blocked again", "3"));
    // The folder is empty, so remove succeeds and frees the name.
    std::filesystem::remove(file);
    EXPECT_TRUE(store.writeText("General", "Later", "4"));
    FreshCopy fresh;
    RegistryStore reread;
    // The failed values reached disk with the next successful write.
    EXPECT_EQ(reread.readText("General", "Blocked"), "2");
    EXPECT_EQ(reread.readText("General", "Blocked again"), "3");
    EXPECT_EQ(reread.readText("General", "Later"), "4");
}

TEST(RegistryStore, StoreFollowsTheConfigurationFolder)
{
    ScopedConfigHome first;
    RegistryStore store;
    ASSERT_TRUE(store.writeText("General", "Where", "first"));
    {
        ScopedConfigHome second;
        // The store looks up the current configuration folder on each call, so under the second
        // folder it finds nothing from the first.
        EXPECT_EQ(store.readText("General", "Where", "nothing"), "nothing");
        ASSERT_TRUE(store.writeText("General", "Where", "second"));
    }
    // Once the second folder's scope ends, reads come from the first folder's file again,
    // untouched by the write made under the second.
    EXPECT_EQ(store.readText("General", "Where"), "first");
}

} // namespace
} // namespace vorrabine
