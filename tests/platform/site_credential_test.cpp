#include "platform/site_credential.h"

#include <gtest/gtest.h>

namespace vorrabine {
namespace {

TEST(SiteCredential, StoredFormIsBase64OfUserColonPassword)
{
    EXPECT_EQ(EncodeCredential("me", "pw"), "bWU6cHc=");
    const auto decoded = DecodeCredential(EncodeCredential("me", "a:b"));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->userName, "me");
    EXPECT_EQ(decoded->password, "a:b");
    for (const char* bad : {"", "bWU=" /* "me": no colon */, "not base64!", "bWU6cHc=x"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(DecodeCredential(bad));
    }
}

struct UrlCase {
    const char* text;
    const char* user; // nullptr: no credential
    const char* password;
    const char* without;
    const char* masked;
};

TEST(SiteCredential, UrlUserNamesAndPasswords)
{
    const UrlCase cases[] = {
        {"http://me:pw@host/a", "me", "pw", "http://host/a", "http://me:***@host/a"},
        {"https://me:p%40ss@host:8443/?q=a@b", "me", "p@ss", "https://host:8443/?q=a@b",
         "https://me:***@host:8443/?q=a@b"},
        {"http://me@host/", "me", "", "http://host/", "http://me@host/"},
        {"http://host/path@x", nullptr, nullptr, "http://host/path@x", "http://host/path@x"},
        {"http://a@b:pw@host", "a@b", "pw", "http://host", "http://a@b:***@host"},
        {"no url at all", nullptr, nullptr, "no url at all", "no url at all"},
        {"http://@host/", nullptr, nullptr, "http://host/", "http://@host/"},
    };
    for (const UrlCase& c : cases) {
        SCOPED_TRACE(c.text);
        const auto credential = UrlCredential(c.text);
        ASSERT_EQ(credential.has_value(), c.user != nullptr);
        if (credential) {
            EXPECT_EQ(credential->userName, c.user);
            EXPECT_EQ(credential->password, c.password);
        }
        EXPECT_EQ(WithoutUrlCredential(c.text), c.without);
        EXPECT_EQ(MaskUrlPasswords(c.text), c.masked);
    }
}

TEST(SiteCredential, MasksEveryUrlOfALine)
{
    EXPECT_EQ(MaskUrlPasswords("http://a:one@x/ redirected to \"https://b:two@y/z\" (ftp://c:three@z)"),
              "http://a:***@x/ redirected to \"https://b:***@y/z\" (ftp://c:***@z)");
}

} // namespace
} // namespace vorrabine
