/*
 * Tests where DataProtection keeps its key when a Secret Service keyring may answer on a bus.
 * KeyringPeer runs a test bus with or without a keyring, and DataProtection is built from a
 * key-file path and a bus address, empty meaning none. With a keyring the key goes there and no
 * file is written. A key file already present is read in place and moved into the keyring on the
 * next seal. Texts sealed under either key stay readable, and a locked, absent or unreachable
 * keyring falls back to the file without waiting out a time-out.
 */
#include "platform/data_protection.h"
#include "platform/secret_service.h"

#include "tests/support/keyring_peer.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace vorrabine {
namespace {

using test::KeyringPeer;
namespace fs = std::filesystem;

class DataProtectionKeyring : public testing::Test {
protected:
    // Every test needs the peer's bus running; failure() says why it is not.
    void SetUp() override { ASSERT_FALSE(keyring.busAddress().empty()) << keyring.failure(); }

    // Key paths live in the test's temporary folder, so tests never share a key.
    std::string keyPath(const std::string& name = "vorrabine.key") const { return (dir.path() / name).string(); }
    DataProtection withKeyring(const std::string& path) const { return DataProtection(path, keyring.busAddress()); }
    // An empty bus address means no keyring is even tried.
    static DataProtection withoutKeyring(const std::string& path) { return DataProtection(path, ""); }

    KeyringPeer keyring;
    test::TempDir dir;
};

TEST_F(DataProtectionKeyring, KeyLivesInTheKeyringWhenOneAnswers)
{
    const std::string path = keyPath();
    const auto sealed = withKeyring(path).protectCredential("dXBgxqofHMjvdA9g");
    ASSERT_TRUE(sealed);
    // With a keyring answering, sealing writes no key file.
    EXPECT_FALSE(fs::exists(path));

    const SecretService service(keyring.busAddress());
    ASSERT_TRUE(service.answered());
    const SecretService::Lookup key = service.find(DataProtection::KeyringAttributes(path));
    EXPECT_EQ(key.outcome, SecretService::Outcome::Found);
    // The stored secret is the 32-byte key itself.
    EXPECT_EQ(key.secret.size(), 32u);

    EXPECT_EQ(withKeyring(path).unprotectCredential(*sealed), "dXBgxqofHMjvdA9g");
    // Without the keyring the key is out of reach.
    EXPECT_EQ(withoutKeyring(path).unprotectCredential(*sealed), "");
    // Another key location has a key of its own.
    EXPECT_EQ(withKeyring(keyPath("other.key")).unprotectCredential(*sealed), "");
}

TEST_F(DataProtectionKeyring, KeyFileMovesIntoTheKeyring)
{
    const std::string path = keyPath();
    // Sealing without a keyring creates the key file.
    const auto before = withoutKeyring(path).protectCredential("b2xkOmZpbGU=");
    ASSERT_TRUE(before);
    ASSERT_TRUE(fs::exists(path));

    // Reading leaves the file alone; the next seal moves the key.
    EXPECT_EQ(withKeyring(path).unprotectCredential(*before), "b2xkOmZpbGU=");
    EXPECT_TRUE(fs::exists(path));
    const auto after = withKeyring(path).protectCredential("bmV3OmtleXJpbmc=");
    ASSERT_TRUE(after);
    // The seal with a keyring removes the file, and the key now lives in the keyring.
    EXPECT_FALSE(fs::exists(path));

    const DataProtection protection = withKeyring(path);
    // Both texts open, so the key moved into the keyring is the same one the file held.
    EXPECT_EQ(protection.unprotectCredential(*before), "b2xkOmZpbGU=");
    EXPECT_EQ(protection.unprotectCredential(*after), "bmV3OmtleXJpbmc=");
}

TEST_F(DataProtectionKeyring, TextsSealedInARunWithoutTheKeyringStayReadable)
{
    const std::string path = keyPath();
    const auto inKeyring = withKeyring(path).protectCredential("a2V5cmluZw==");
    // A batch run with no desktop session falls back to a key file of its own.
    const auto inFile = withoutKeyring(path).protectCredential("ZmlsZQ==");
    ASSERT_TRUE(inKeyring && inFile);
    ASSERT_TRUE(fs::exists(path));

    // One keyring-backed instance opens texts sealed under either key.
    const DataProtection protection = withKeyring(path);
    EXPECT_EQ(protection.unprotectCredential(*inKeyring), "a2V5cmluZw==");
    EXPECT_EQ(protection.unprotectCredential(*inFile), "ZmlsZQ==");
}

TEST_F(DataProtectionKeyring, ALockedKeyringIsNotAskedToPromptAndTheKeyFileServes)
{
    const std::string path = keyPath();
    const auto inKeyring = withKeyring(path).protectCredential("a2V5cmluZw==");
    ASSERT_TRUE(inKeyring);
    // Locks the peer's keyring, so reaching the stored key would need an unlock.
    ASSERT_TRUE(keyring.lockKeyring());

    // Unlocking would need the user's password: no dialog, no wait, the file takes over.
    const auto started = std::chrono::steady_clock::now();
    const DataProtection protection = withKeyring(path);
    const auto inFile = protection.protectCredential("ZmlsZQ==");
    ASSERT_TRUE(inFile);
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(protection.unprotectCredential(*inFile), "ZmlsZQ==");
    // The keyring's key is out of reach while it is locked.
    EXPECT_EQ(protection.unprotectCredential(*inKeyring), "");
    // The time bound is the service call time-out in whole seconds (integer division). Finishing
    // sooner shows no call waited it out.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(SecretService::CallTimeoutMs / 1000));
}

TEST(DataProtectionWithoutKeyring, BusWithoutAKeyringOrNoBusKeepsTheKeyInTheFile)
{
    KeyringPeer busOnly(KeyringPeer::With::BusOnly);
    ASSERT_FALSE(busOnly.busAddress().empty()) << busOnly.failure();
    test::TempDir dir;
    // Three addresses: a bus with no keyring, a bare path that is not a bus address, and a unix
    // socket path where nothing listens.
    for (const std::string& address : {busOnly.busAddress(), (dir.path() / "no-bus-here").string(),
                                       std::string("unix:path=") + (dir.path() / "no-bus-here").string()}) {
        const std::string path = (dir.path() / "vorrabine.key").string();
        // Removes any earlier key so each address starts with no file.
        fs::remove(path);
        const auto started = std::chrono::steady_clock::now();
        const DataProtection protection(path, address);
        const auto sealed = protection.protectCredential("ZmFsbGJhY2s=");
        ASSERT_TRUE(sealed) << address;
        EXPECT_TRUE(fs::exists(path)) << address;
        EXPECT_EQ(protection.unprotectCredential(*sealed), "ZmFsbGJhY2s=") << address;
        // Nobody answering is noticed at once, not after a time-out.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(SecretService::CallTimeoutMs / 1000))
            << address;
    }
}

} // namespace
} // namespace vorrabine
