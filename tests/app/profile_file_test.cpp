/*
 * Pins down the profile format that EncodeProfile writes and DecodeProfile reads. The format is a
 * two-byte version 8, then length-prefixed strings and little-endian integers in a fixed order,
 * then optional tail fields (cookie file, web archive switch, render choice) that are written only
 * when one of them is set. The decoder must reject other versions, every truncation, forged
 * lengths and garbage, yet accept trailing bytes. The on-disk tests add WriteProfileFile and
 * ReadProfileFile, which pass both credentials through a DataProtection key, replace an existing
 * file, and refuse missing, non-profile or oversized files.
 */
#include "app/profile_file.h"

#include "platform/data_protection.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace vorrabine {
namespace {

// Sets every field to a distinct value, so a field that is lost or swapped in a round trip shows
// up in expectSameProfile.
ProfileData sampleProfile()
{
    ProfileData profile;
    profile.rootUrl = "http://www.example.com/start/";
    profile.filterTreeText = "No filter{9 1}{3 .zip;.exe}";
    Settings& s = profile.settings;
    s.flags = 0x80000001;
    s.userName = "alice";
    s.proxyUserName = "proxy-bob";
    s.credential = "YWxcN1T6w3LerkR7";
    s.proxyCredential = "Ym4xAxi9icMrnyJ=";
    s.maxThreads = 7;
    s.saveFileTypes = "text/html;image/gif";
    s.maxTotalTime = 3600;
    s.saveFolder = "/home/alice/Desktop/Ziruvu Sites";
    s.userAgent = "Agent/1.0";
    s.objectDelay = 12;
    s.logFile = "/tmp/vorrabine.log";
    return profile;
}

// Compares every field, including the three tail fields that sampleProfile leaves at their
// defaults.
void expectSameProfile(const ProfileData& a, const ProfileData& b)
{
    EXPECT_EQ(a.rootUrl, b.rootUrl);
    EXPECT_EQ(a.filterTreeText, b.filterTreeText);
    EXPECT_EQ(a.settings.flags, b.settings.flags);
    EXPECT_EQ(a.settings.userName, b.settings.userName);
    EXPECT_EQ(a.settings.proxyUserName, b.settings.proxyUserName);
    EXPECT_EQ(a.settings.credential, b.settings.credential);
    EXPECT_EQ(a.settings.proxyCredential, b.settings.proxyCredential);
    EXPECT_EQ(a.settings.maxThreads, b.settings.maxThreads);
    EXPECT_EQ(a.settings.saveFileTypes, b.settings.saveFileTypes);
    EXPECT_EQ(a.settings.maxTotalTime, b.settings.maxTotalTime);
    EXPECT_EQ(a.settings.saveFolder, b.settings.saveFolder);
    EXPECT_EQ(a.settings.userAgent, b.settings.userAgent);
    EXPECT_EQ(a.settings.objectDelay, b.settings.objectDelay);
    EXPECT_EQ(a.settings.logFile, b.settings.logFile);
    EXPECT_EQ(a.settings.cookieFile, b.settings.cookieFile);
    EXPECT_EQ(a.settings.webArchive, b.settings.webArchive);
    EXPECT_EQ(a.settings.renderPages, b.settings.renderPages);
}

// Builds raw bytes from small numbers, each cast to char, so expected encodings can be spelled out
// byte by byte.
std::string text(std::initializer_list<unsigned> values)
{
    std::string out;
    for (unsigned value : values) {
        out.push_back(static_cast<char>(value));
    }
    return out;
}

// One length byte followed by the text, which is the form the encoder uses for the short strings
// here; a 254-character URL is shown further down to still fit in that byte.
std::string shortString(const std::string& s)
{
    return text({static_cast<unsigned>(s.size())}) + s;
}

TEST(ProfileFileTest, EncodesEveryFieldInFileOrder)
{
    ProfileData profile;
    profile.rootUrl = "http://a/";
    profile.filterTreeText = "F";
    Settings& s = profile.settings;
    s.flags = 0x54FAC4DD;
    s.userName = "u";
    s.proxyUserName = "p";
    s.credential = "c";
    s.proxyCredential = "d";
    s.maxThreads = 2;
    s.saveFileTypes = "t";
    s.maxTotalTime = 1800;
    s.saveFolder = "f";
    s.userAgent = "a";
    s.objectDelay = 0x0102;
    s.logFile = "l";

    // Traced: version bytes 08 00, then each string with its length byte. The flags 0x54FAC4DD
    // become DD C4 FA 54, maxThreads 2 becomes 02 00, maxTotalTime 1800 (0x0708) becomes 08 07,
    // and objectDelay 0x0102 becomes 02 01. All integers are little-endian; the flags take four
    // bytes and the others take two.
    const std::string expected = text({0x08, 0x00}) + shortString("http://a/") + shortString("F")
        + text({0xDD, 0xC4, 0xFA, 0x54}) + shortString("u") + shortString("p") + shortString("c") + shortString("d")
        + text({0x02, 0x00}) + shortString("t") + text({0x08, 0x07}) + shortString("f") + shortString("a")
        + text({0x02, 0x01}) + shortString("l");
    EXPECT_EQ(EncodeProfile(profile), expected);
}

TEST(ProfileFileTest, DecodeGivesBackWhatWasEncoded)
{
    const ProfileData profile = sampleProfile();
    const auto bytes = EncodeProfile(profile);
    ASSERT_TRUE(bytes);
    const auto decoded = DecodeProfile(*bytes);
    ASSERT_TRUE(decoded);
    expectSameProfile(*decoded, profile);
}

// A profile may name a cookie file after its last field; one that names none keeps the
// bytes of every other version-8 profile, and stray bytes there are no cookie file.
TEST(ProfileFileTest, CookieFileFollowsTheLastFieldOnlyWhenNamed)
{
    ProfileData profile = sampleProfile();
    const auto plain = EncodeProfile(profile);
    ASSERT_TRUE(plain);
    profile.settings.cookieFile = "/home/alice/cookies.txt";
    const auto named = EncodeProfile(profile);
    ASSERT_TRUE(named);
    // Naming a cookie file appends exactly one length-prefixed string and leaves the earlier bytes
    // unchanged.
    EXPECT_EQ(*named, *plain + shortString("/home/alice/cookies.txt"));
    const auto decoded = DecodeProfile(*named);
    ASSERT_TRUE(decoded);
    expectSameProfile(*decoded, profile);

    // The extra byte 0x40 would announce a 64-byte path that is not there; decoding still succeeds
    // and the cookie file stays empty.
    const auto stray = DecodeProfile(*plain + text({0x40}));
    ASSERT_TRUE(stray);
    EXPECT_EQ(stray->settings.cookieFile, "");
}

// The web archive switch follows the cookie file field, which is then written even empty.
TEST(ProfileFileTest, TheWebArchiveSwitchFollowsTheCookieFileOnlyWhenOn)
{
    ProfileData profile = sampleProfile();
    const auto plain = EncodeProfile(profile);
    ASSERT_TRUE(plain);
    // An empty cookie file is still written, as a zero length byte, so the switch after it lands
    // in a fixed place.
    for (const std::string cookieFile : {"", "/home/alice/cookies.txt"}) {
        SCOPED_TRACE(cookieFile);
        profile.settings.cookieFile = cookieFile;
        profile.settings.webArchive = true;
        const auto on = EncodeProfile(profile);
        ASSERT_TRUE(on);
        // The switch takes two bytes, 01 00 when on.
        EXPECT_EQ(*on, *plain + shortString(cookieFile) + text({0x01, 0x00}));
        const auto decoded = DecodeProfile(*on);
        ASSERT_TRUE(decoded);
        expectSameProfile(*decoded, profile);
    }
    const auto decoded = DecodeProfile(*plain);
    ASSERT_TRUE(decoded);
    EXPECT_FALSE(decoded->settings.webArchive);
}

// A rendering choice other than the default follows the cookie file (empty when none is
// named); a profile without it renders by default.
TEST(ProfileFileTest, RenderChoiceFollowsTheCookieFileOnlyWhenNotTheDefault)
{
    ProfileData profile = sampleProfile();
    const auto plain = EncodeProfile(profile);
    ASSERT_TRUE(plain);
    for (std::uint32_t setting : {Settings::RenderNever, Settings::RenderAlways}) {
        profile.settings.renderPages = setting;
        const auto encoded = EncodeProfile(profile);
        ASSERT_TRUE(encoded);
        // Traced: an empty cookie file (length byte 0), the web archive switch off as 00 00, then
        // the render setting as a four-byte little-endian number.
        EXPECT_EQ(*encoded, *plain + shortString("") + text({0, 0}) + text({setting, 0, 0, 0}));
        const auto decoded = DecodeProfile(*encoded);
        ASSERT_TRUE(decoded);
        expectSameProfile(*decoded, profile);
    }
    const auto byDefault = DecodeProfile(*plain);
    ASSERT_TRUE(byDefault);
    EXPECT_EQ(byDefault->settings.renderPages, Settings::DefaultRenderPages);
    // 9 is past every choice and still decodes, as RenderAlways.
    const auto past = DecodeProfile(*plain + shortString("") + text({0, 0}) + text({9, 0, 0, 0}));
    ASSERT_TRUE(past);
    EXPECT_EQ(past->settings.renderPages, Settings::RenderAlways) << "a value past the choices";
}

TEST(ProfileFileTest, LongTextsRoundTripInEveryLengthForm)
{
    ProfileData profile = sampleProfile();
    profile.rootUrl = "http://example.com/" + std::string(254 - 19, 'r');
    profile.filterTreeText = std::string(65534, 'f');
    profile.settings.userAgent = std::string(255, 'u');
    profile.settings.saveFolder = std::string(100000, 's');
    const auto bytes = EncodeProfile(profile);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(static_cast<unsigned char>((*bytes)[2]), 254u);
    const auto decoded = DecodeProfile(*bytes);
    ASSERT_TRUE(decoded);
    expectSameProfile(*decoded, profile);
}

TEST(ProfileFileTest, OnlyVersionEightIsAProfile)
{
    std::string bytes = *EncodeProfile(sampleProfile());
    EXPECT_EQ(bytes.substr(0, 2), text({0x08, 0x00}));
    // Version 7, version 9, 8 with a nonzero second byte and the two bytes swapped are all
    // refused, so only the exact pair 08 00 is accepted.
    for (const std::string& version :
         {text({0x07, 0x00}), text({0x09, 0x00}), text({0x08, 0x01}), text({0x00, 0x08})}) {
        SCOPED_TRACE(testing::PrintToString(version));
        // Only the two header bytes change and the rest stays the valid sample, so the version
        // alone causes each rejection.
        bytes.replace(0, 2, version);
        EXPECT_FALSE(DecodeProfile(bytes));
    }
}

TEST(ProfileFileTest, EveryTruncationIsRejected)
{
    const std::string bytes = *EncodeProfile(sampleProfile());
    // Every strict prefix, down to the empty one, must fail; the sample sets no tail field, so
    // every cut falls inside a required field.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        EXPECT_FALSE(DecodeProfile(std::string_view(bytes).substr(0, size))) << "cut at " << size;
    }
    // Bytes after the last required field are tolerated, as with the stray cookie length byte.
    EXPECT_TRUE(DecodeProfile(bytes + "trailing bytes"));
}

TEST(ProfileFileTest, ForgedLengthsAndGarbageAreRejected)
{
    const std::string cases[] = {
        // a root URL of 4 GiB announced in a small file
        text({0x08, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}) + std::string(64, 'x'),
        // 0x7FFFFFFF 16-bit units
        text({0x08, 0x00, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}) + std::string(64, 'x'),
        // a 16-bit length past the end
        text({0x08, 0x00, 0xFF, 0x00, 0x10}) + std::string(100, 'x'),
        "\x08",
        "garbage that is not a profile at all",
        std::string(1000, '\xFF'),
    };
    for (const std::string& data : cases) {
        // Traces the size, since several inputs are unprintable.
        SCOPED_TRACE(data.size());
        EXPECT_FALSE(DecodeProfile(data));
    }
}

TEST(ProfileFileTest, ReadsSixteenBitCharacterStrings)
{
    ProfileData profile = sampleProfile();
    profile.rootUrl = "";
    std::string bytes = *EncodeProfile(profile);
    // An empty root URL leaves a single zero length byte at index 2, which the next step swaps for
    // a 16-bit string.
    ASSERT_EQ(bytes[2], '\0');
    // The empty root URL becomes "http://\xE9/" written in 16-bit characters.
    const std::string wide =
        text({0xFF, 0xFE, 0xFF, 0x09, 'h', 0, 't', 0, 't', 0, 'p', 0, ':', 0, '/', 0, '/', 0, 0xE9, 0x00, '/', 0});
    bytes.replace(2, 1, wide);
    const auto decoded = DecodeProfile(bytes);
    ASSERT_TRUE(decoded);
    // The 16-bit unit 0x00E9 comes back as its UTF-8 form C3 A9, and the fields after the swapped
    // string still line up.
    EXPECT_EQ(decoded->rootUrl, "http://\xC3\xA9/");
    EXPECT_EQ(decoded->filterTreeText, profile.filterTreeText);
    EXPECT_EQ(decoded->settings.logFile, profile.settings.logFile);
}

class ProfileFileOnDiskTest : public testing::Test {
protected:
    // Declared first, because members initialise in declaration order and m_protection and m_path
    // both build their paths from it.
    test::TempDir m_dir;
    DataProtection m_protection{(m_dir.path() / "key").string()};
    std::string m_path = (m_dir.path() / "site.vorr").string();
};

TEST_F(ProfileFileOnDiskTest, CredentialsAreStoredProtectedAndReadBackPlain)
{
    const ProfileData profile = sampleProfile();
    ASSERT_TRUE(WriteProfileFile(m_path, profile, m_protection));

    const std::string stored = test::readFile(m_path);
    // Neither credential may appear in the file as written in the profile.
    EXPECT_EQ(stored.find(profile.settings.credential), std::string::npos);
    EXPECT_EQ(stored.find(profile.settings.proxyCredential), std::string::npos);
    const auto raw = DecodeProfile(stored);
    ASSERT_TRUE(raw);
    // rfind at position 0 checks that the stored text starts with ProtectedMarker; the user name
    // is not protected and stays readable.
    EXPECT_EQ(raw->settings.credential.rfind(ProtectedMarker, 0), 0u);
    EXPECT_EQ(raw->settings.proxyCredential.rfind(ProtectedMarker, 0), 0u);
    EXPECT_EQ(raw->settings.userName, profile.settings.userName);

    const auto read = ReadProfileFile(m_path, m_protection);
    ASSERT_TRUE(read);
    expectSameProfile(*read, profile);

    // Another user's key cannot open them: they read as empty.
    const DataProtection otherKey((m_dir.path() / "other-key").string());
    // A different key still reads the file, but the protected credential comes back empty while
    // the other fields stay intact.
    const auto foreign = ReadProfileFile(m_path, otherKey);
    ASSERT_TRUE(foreign);
    EXPECT_EQ(foreign->settings.credential, "");
    EXPECT_EQ(foreign->rootUrl, profile.rootUrl);
}

TEST_F(ProfileFileOnDiskTest, EmptyCredentialsStayEmptyAndPlainOnesAreTakenAsTheyStand)
{
    ProfileData profile = sampleProfile();
    profile.settings.credential.clear();
    profile.settings.proxyCredential = "plain";
    // Written through EncodeProfile rather than WriteProfileFile, so the file holds the
    // credentials without protection.
    const auto bytes = EncodeProfile(profile);
    ASSERT_TRUE(bytes);
    test::writeFile(m_path, *bytes);
    const auto read = ReadProfileFile(m_path, m_protection);
    ASSERT_TRUE(read);
    // Neither credential carries the marker: the empty one stays empty and "plain" is used as
    // written.
    EXPECT_EQ(read->settings.credential, "");
    EXPECT_EQ(read->settings.proxyCredential, "plain");
}

TEST_F(ProfileFileOnDiskTest, FilesThatAreNotProfilesGiveNothing)
{
    EXPECT_FALSE(ReadProfileFile((m_dir.path() / "missing.vorr").string(), m_protection));
    // A directory path is refused just like a missing file.
    EXPECT_FALSE(ReadProfileFile(m_dir.str(), m_protection));

    test::writeFile(m_path, "http://example.com/\nhttp://example.org/\n");
    EXPECT_FALSE(ReadProfileFile(m_path, m_protection));

    std::string oversized = *EncodeProfile(sampleProfile());
    // A valid profile followed by padding is refused once the file exceeds kMaxProfileFileBytes,
    // even though trailing bytes are otherwise accepted, so the size limit is checked separately
    // from decoding.
    oversized.resize(kMaxProfileFileBytes + 1, 'x');
    test::writeFile(m_path, oversized);
    EXPECT_FALSE(ReadProfileFile(m_path, m_protection));
}

TEST_F(ProfileFileOnDiskTest, WritingReplacesAnOlderProfile)
{
    ProfileData first = sampleProfile();
    // The first profile is larger than the second, so reading back exactly the second shows that
    // none of the old contents remain.
    first.settings.saveFolder = std::string(5000, 'f');
    ASSERT_TRUE(WriteProfileFile(m_path, first, m_protection));
    const ProfileData second = sampleProfile();
    ASSERT_TRUE(WriteProfileFile(m_path, second, m_protection));
    const auto read = ReadProfileFile(m_path, m_protection);
    ASSERT_TRUE(read);
    expectSameProfile(*read, second);
    // Only the profile and the key file may be in the folder, so replacing a file leaves nothing
    // else behind.
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.path())) {
        EXPECT_TRUE(entry.path().filename() == "site.vorr" || entry.path().filename() == "key")
            << "left behind: " << entry.path();
    }

    // Writing into a folder that does not exist must report failure.
    EXPECT_FALSE(WriteProfileFile((m_dir.path() / "no-such-folder" / "x.vorr").string(), second, m_protection));
}

} // namespace
} // namespace vorrabine
