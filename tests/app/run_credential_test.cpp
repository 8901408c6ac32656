/*
 * Checks ResolveRunCredential, which turns a command line, stored settings and a password-asking
 * callback into an optional result holding userName, credential and error. The tests trace its
 * order of sources. With no user name there is no result at all. A password file gives its first
 * line, and a credential stored for the same user is used without asking. Otherwise the asker is
 * called, and an asker that returns nothing, or no asker at all, gives an error.
 */
#include "app/run_credential.h"

#include "platform/site_credential.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace vorrabine::test {
namespace {

// Fake password source: the callback from asker() counts each call and returns answer. It captures
// this, so the Asked must outlive every callback made from it. A default-built Asked answers with
// no password.
struct Asked {
    int times = 0;
    std::optional<std::string> answer;
    PasswordAsker asker()
    {
        return [this](std::string_view) {
            ++times;
            return answer;
        };
    }
};

CommandLine forUser(std::optional<std::string> passwordFile = std::nullopt)
{
    CommandLine line;
    line.userName = "me";
    line.passwordFile = std::move(passwordFile);
    return line;
}

TEST(RunCredential, NoUserNoCredential)
{
    Asked asked{0, "typed"};
    EXPECT_FALSE(ResolveRunCredential(CommandLine{}, Settings{}, asked.asker()));
    EXPECT_EQ(asked.times, 0);
}

TEST(RunCredential, PasswordFileGivesItsFirstLine)
{
    TempDir dir;
    // The first line ends in CR LF, and the expected credential shows that both are stripped and
    // the second line is ignored.
    writeFile(dir.path() / "pw", "from-file\r\nsecond line\n");
    Asked asked{0, "typed"};
    const auto result = ResolveRunCredential(forUser((dir.path() / "pw").string()), Settings{}, asked.asker());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->error, "");
    EXPECT_EQ(result->userName, "me");
    EXPECT_EQ(result->credential, EncodeCredential("me", "from-file"));
    EXPECT_EQ(asked.times, 0);

    // A missing file still yields a result, with an error and an empty credential, rather than no
    // result.
    const auto missing = ResolveRunCredential(forUser((dir.path() / "none").string()), Settings{}, asked.asker());
    ASSERT_TRUE(missing);
    EXPECT_NE(missing->error, "");
    EXPECT_EQ(missing->credential, "");
}

TEST(RunCredential, TheStoredPasswordOfThatUserComesBeforeAsking)
{
    Settings stored;
    stored.credential = EncodeCredential("me", "stored-pw");
    Asked asked{0, "typed"};
    const auto result = ResolveRunCredential(forUser(), stored, asked.asker());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->credential, stored.credential);
    EXPECT_EQ(asked.times, 0);

    // A credential stored for a different user is passed over. The asker is called once, and its
    // answer is encoded with the command-line user name.
    stored.credential = EncodeCredential("someone-else", "their-pw");
    const auto other = ResolveRunCredential(forUser(), stored, asked.asker());
    ASSERT_TRUE(other);
    EXPECT_EQ(other->credential, EncodeCredential("me", "typed"));
    EXPECT_EQ(asked.times, 1);
}

TEST(RunCredential, NobodyToAskIsAnError)
{
    Asked asked;
    const auto result = ResolveRunCredential(forUser(), Settings{}, asked.asker());
    ASSERT_TRUE(result);
    EXPECT_NE(result->error.find("--password-file"), std::string::npos);
    EXPECT_EQ(result->credential, "");
    // Passing no asker at all is an error as well.
    EXPECT_NE(ResolveRunCredential(forUser(), Settings{}, nullptr)->error, "");
}

} // namespace
} // namespace vorrabine::test
