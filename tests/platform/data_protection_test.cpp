/*
 * Tests DataProtection with its key in a file. ScopedConfigHome points the config folder at a
 * fresh temporary home, so each test, and each nested scope, has a key of its own. protect and
 * unprotect seal and open raw bytes. protectCredential adds the marker, while unprotectCredential
 * passes unmarked text through and gives "" for marked text it cannot open. The tests also pin
 * down the key file's life: created on the first seal, never on a read, 32 bytes, mode 0600, kept
 * across seals, narrowed when widened, replaced when the wrong size, and agreed on by threads that
 * create it at once.
 */
#include "platform/data_protection.h"

#include "platform/config_folder.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace vorrabine {
namespace {

using test::ScopedConfigHome;

// Returns only the permission bits. A failed stat is reported, and then the zeroed struct gives 0.
mode_t permissionsOf(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 0777;
}

TEST(DataProtection, CredentialRoundTripsInMarkedForm)
{
    ScopedConfigHome home;
    DataProtection protection;
    const std::string plain = "dXNlcjpzM2NyZXQ=";
    std::optional<std::string> stored = protection.protectCredential(plain);
    ASSERT_TRUE(stored);
    // rfind at position 0 tests that the text starts with the marker.
    EXPECT_EQ(stored->rfind(ProtectedMarker, 0), 0u);
    EXPECT_EQ(stored->find(plain), std::string::npos);
    EXPECT_EQ(protection.unprotectCredential(*stored), plain);

    // A fresh nonce every time: the same secret never gives the same text twice.
    std::optional<std::string> again = protection.protectCredential(plain);
    ASSERT_TRUE(again);
    EXPECT_NE(*stored, *again);
    // A new instance reads the same key file, so the text opens outside the instance that sealed
    // it.
    EXPECT_EQ(DataProtection().unprotectCredential(*again), plain);
}

TEST(DataProtection, BytesRoundTrip)
{
    ScopedConfigHome home;
    DataProtection protection;
    // Covers empty input, ten bytes with an embedded NUL (hence the explicit length) and 5000
    // bytes.
    for (const std::string& plain : {std::string(), std::string("\0\xff\x01 binary", 10), std::string(5000, 'x')}) {
        std::optional<std::string> sealed = protection.protect(plain);
        ASSERT_TRUE(sealed);
        std::optional<std::string> opened = protection.unprotect(*sealed);
        ASSERT_TRUE(opened);
        EXPECT_EQ(*opened, plain);
    }
}

TEST(DataProtection, UnmarkedTextPassesThrough)
{
    ScopedConfigHome home;
    DataProtection protection;
    // Texts that differ from a marked one by case, a missing colon or a leading blank are not
    // marked, so they come back unchanged.
    for (const char* text : {"", "dXNlcjpwYXNz", "vrb1", "VRB1:abc", " vrb1:abc"})
        EXPECT_EQ(protection.unprotectCredential(text), text);
    // Reading never creates a key.
    EXPECT_FALSE(std::filesystem::exists(protection.keyFilePath()));
}

TEST(DataProtection, ForeignKeyOrDamagedTextReadsEmpty)
{
    ScopedConfigHome home;
    DataProtection protection;
    std::optional<std::string> stored = protection.protectCredential("dXNlcjpwYXNz");
    ASSERT_TRUE(stored);

    {
        // A nested home has its own key: it cannot open the text, and creating a key there does
        // not help.
        ScopedConfigHome otherUser;
        EXPECT_EQ(DataProtection().unprotectCredential(*stored), "");
        ASSERT_TRUE(DataProtection().protectCredential("anything"));
        EXPECT_EQ(DataProtection().unprotectCredential(*stored), "");
    }

    std::string tampered = *stored;
    // Changes one character near the end of the base64 text, so the sealed bytes differ and fail
    // to open.
    tampered[tampered.size() - 3] = tampered[tampered.size() - 3] == 'A' ? 'B' : 'A';
    // Rejected in turn: an empty body, a body that is not base64, four base64 characters (only 3
    // bytes), and 80 characters of well-formed length not sealed with this key. Also rejected are
    // the text cut by four characters, the text with extra padding and the text with a trailing
    // newline.
    const std::vector<std::string> damaged = {
        "vrb1:",
        "vrb1:!!!not base64!!!",
        "vrb1:QUJD", // far too short for nonce and tag
        "vrb1:" + std::string(80, 'A'),
        stored->substr(0, stored->size() - 4),
        *stored + "====",
        *stored + "\n",
        tampered,
    };
    for (const std::string& text : damaged)
        EXPECT_EQ(protection.unprotectCredential(text), "") << text;
    // Raw bytes too short to hold a sealed message do not open.
    EXPECT_FALSE(protection.unprotect("short"));
}

TEST(DataProtection, KeyFileIsPrivateAndKept)
{
    ScopedConfigHome home;
    DataProtection protection;
    EXPECT_EQ(protection.keyFilePath(), ConfigFolder() + "/vorrabine.key");
    ASSERT_TRUE(protection.protectCredential("x"));
    EXPECT_EQ(permissionsOf(protection.keyFilePath()), 0600u);
    // The key is 32 bytes and is written as is.
    EXPECT_EQ(std::filesystem::file_size(protection.keyFilePath()), 32u);
    const std::string key = test::readFile(protection.keyFilePath());
    ASSERT_TRUE(protection.protectCredential("y"));
    // A second seal reuses the key without rewriting it.
    EXPECT_EQ(test::readFile(protection.keyFilePath()), key);
    // No temporary files left beside it.
    for (const auto& entry : std::filesystem::directory_iterator(home.path() / "Tallmoor"))
        EXPECT_EQ(entry.path().filename(), "vorrabine.key");
}

TEST(DataProtection, WideKeyPermissionsAreNarrowed)
{
    ScopedConfigHome home;
    DataProtection protection;
    std::optional<std::string> stored = protection.protectCredential("secret");
    ASSERT_TRUE(stored);
    ASSERT_EQ(chmod(protection.keyFilePath().c_str(), 0644), 0);
    // Even a read narrows a widened key file back to 0600.
    EXPECT_EQ(protection.unprotectCredential(*stored), "secret");
    EXPECT_EQ(permissionsOf(protection.keyFilePath()), 0600u);
}

TEST(DataProtection, KeyOfTheWrongSizeIsReplaced)
{
    ScopedConfigHome home;
    DataProtection protection;
    test::writeFile(protection.keyFilePath(), "too short");
    // A key of the wrong size cannot open anything and is not replaced by a read.
    EXPECT_EQ(protection.unprotectCredential("vrb1:" + std::string(80, 'A')), "");
    // The next seal replaces the key with a new 32-byte one.
    std::optional<std::string> stored = protection.protectCredential("secret");
    ASSERT_TRUE(stored);
    EXPECT_EQ(std::filesystem::file_size(protection.keyFilePath()), 32u);
    EXPECT_EQ(permissionsOf(protection.keyFilePath()), 0600u);
    EXPECT_EQ(protection.unprotectCredential(*stored), "secret");
}

TEST(DataProtection, UnusableKeyPathProtectsNothing)
{
    ScopedConfigHome home;
    DataProtection protection;
    // A directory where the key file should be leaves no key, so sealing gives nothing.
    std::filesystem::create_directories(protection.keyFilePath());
    EXPECT_FALSE(protection.protectCredential("secret"));
    EXPECT_FALSE(protection.protect("secret"));
}

TEST(DataProtection, ThreadsCreatingTheKeyAgreeOnOne)
{
    ScopedConfigHome home;
    // Six threads, each with its own instance, may each try to create the key at once.
    constexpr int Threads = 6;
    std::vector<std::optional<std::string>> stored(Threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < Threads; ++t)
        workers.emplace_back(
            [&stored, t] { stored[static_cast<std::size_t>(t)] = DataProtection().protectCredential("shared"); });
    for (std::thread& worker : workers)
        worker.join();
    DataProtection protection;
    // Every text opens under the one key left behind, so all threads ended up sealing with the
    // same key.
    for (const std::optional<std::string>& text : stored) {
        ASSERT_TRUE(text);
        EXPECT_EQ(protection.unprotectCredential(*text), "shared");
    }
}

} // namespace
} // namespace vorrabine
