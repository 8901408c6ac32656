/*
 * Tests ParseCommandLine and CommandLineUsage by feeding argument vectors and checking the
 * resulting CommandLine fields. The switch table sets the rules the parser must keep: a switch may
 * start with a dash or a slash, -logurls ignores letter case but q does not, and an upper-case /Q
 * counts as a path rather than a switch. Other tests cover the first plain word becoming
 * fileOrUrl, switches that take the following word, the last render switch winning, and -- ending
 * switch parsing. Unknown switches, and value switches with no word after them, are collected in
 * unknownSwitches rather than rejected.
 */
#include "app/command_line.h"
#include "crawl/settings.h"

#include <gtest/gtest.h>

namespace vorrabine {
namespace {

using Args = std::vector<std::string>;

// Each row gives the arguments, the expected mode and log flag, and the expected unknown switches;
// -Q is reported as unknown, while /Q is neither a switch nor unknown because it is kept as a
// path.
TEST(CommandLineTest, SwitchesAndTheirLetterCase)
{
    struct Case {
        Args args;
        bool commandLineMode;
        bool logUrls;
        Args unknown;
    };
    const Case cases[] = {
        {{"-q"}, true, false, {}},
        {{"/q"}, true, false, {}},
        {{"-Q"}, false, false, {"-Q"}},
        {{"/Q"}, false, false, {}}, // not a switch here: a path
        {{"-logurls"}, false, true, {}},
        {{"-LOGURLS"}, false, true, {}},
        {{"/LogUrls"}, false, true, {}},
        {{"-q", "-logurls"}, true, true, {}},
        {{"-quiet", "-x"}, false, false, {"-quiet", "-x"}},
    };
    for (const Case& c : cases) {
        // Prints the failing row's arguments, since the loop itself gives no hint of which case
        // failed.
        SCOPED_TRACE(testing::PrintToString(c.args));
        const CommandLine line = ParseCommandLine(c.args);
        EXPECT_EQ(line.commandLineMode, c.commandLineMode);
        EXPECT_EQ(line.logUrls, c.logUrls);
        EXPECT_EQ(line.unknownSwitches, c.unknown);
    }
}

TEST(CommandLineTest, TheFirstPlainParameterIsTheFileOrUrl)
{
    // Switches may sit between plain words: the first plain word becomes fileOrUrl and any later
    // plain word goes to extraParameters.
    const CommandLine line = ParseCommandLine({"/home/me/site.vorr", "-q", "http://example.com/"});
    EXPECT_EQ(line.fileOrUrl, "/home/me/site.vorr");
    EXPECT_TRUE(line.commandLineMode);
    EXPECT_EQ(line.extraParameters, Args{"http://example.com/"});

    // /Q is not the lower-case q switch and /tmp/q names no switch, so both stay paths and become
    // fileOrUrl.
    EXPECT_EQ(ParseCommandLine({"/Q"}).fileOrUrl, "/Q");
    EXPECT_EQ(ParseCommandLine({"/tmp/q"}).fileOrUrl, "/tmp/q");
    EXPECT_EQ(ParseCommandLine({"http://example.com/"}).fileOrUrl, "http://example.com/");
    // With only switches given, fileOrUrl stays unset.
    EXPECT_FALSE(ParseCommandLine({"-q"}).fileOrUrl);
}

TEST(CommandLineTest, CookiesSwitchTakesTheNextWordAsItsFile)
{
    // --cookies takes the next word as its file, so that path never becomes fileOrUrl; the URL
    // after -q does instead.
    const CommandLine line = ParseCommandLine({"--cookies", "/home/me/cookies.txt", "-q", "http://example.com/"});
    EXPECT_EQ(line.cookieFile, "/home/me/cookies.txt");
    EXPECT_TRUE(line.commandLineMode);
    EXPECT_EQ(line.fileOrUrl, "http://example.com/");
    EXPECT_TRUE(line.unknownSwitches.empty());

    // With nothing after it, --cookies sets no file and is reported as an unknown switch.
    const CommandLine alone = ParseCommandLine({"http://example.com/", "--cookies"});
    EXPECT_FALSE(alone.cookieFile);
    EXPECT_EQ(alone.unknownSwitches, Args{"--cookies"});
}

TEST(CommandLineTest, RenderSwitchesSetTheRunsRendering)
{
    // renderPages is set only when a render switch appears; with both switches the later one wins,
    // and with neither it stays unset.
    EXPECT_EQ(ParseCommandLine({"--render", "http://example.com/"}).renderPages, Settings::RenderAlways);
    EXPECT_EQ(ParseCommandLine({"--no-render", "http://example.com/"}).renderPages, Settings::RenderNever);
    EXPECT_EQ(ParseCommandLine({"--render", "--no-render"}).renderPages, Settings::RenderNever) << "the last one";
    EXPECT_FALSE(ParseCommandLine({"http://example.com/"}).renderPages);
    EXPECT_TRUE(ParseCommandLine({"--render"}).unknownSwitches.empty());
}

TEST(CommandLineTest, NetworkSwitchesTakeTheirWords)
{
    // Each value switch takes exactly the word after it, while --no-check-certificate takes none,
    // so the final URL is still found as fileOrUrl and nothing is left unknown.
    const CommandLine line =
        ParseCommandLine({"--proxy", "127.0.0.1:3128", "--ca-certificate", "/etc/ca.pem", "--no-check-certificate",
                          "--user", "me", "--password-file", "/run/pw", "-q", "https://example.com/"});
    EXPECT_EQ(line.proxy, "127.0.0.1:3128");
    EXPECT_EQ(line.caCertificateFile, "/etc/ca.pem");
    EXPECT_TRUE(line.noCheckCertificate);
    EXPECT_EQ(line.userName, "me");
    EXPECT_EQ(line.passwordFile, "/run/pw");
    EXPECT_EQ(line.fileOrUrl, "https://example.com/");
    EXPECT_TRUE(line.unknownSwitches.empty());
    EXPECT_FALSE(ParseCommandLine({"https://example.com/"}).noCheckCertificate);

    // Each value switch given last, with no word to take, lands in unknownSwitches, and the usage
    // text must name every one of them.
    for (const char* word : {"--proxy", "--ca-certificate", "--user", "--password-file"}) {
        SCOPED_TRACE(word);
        const CommandLine alone = ParseCommandLine({"http://example.com/", word});
        EXPECT_EQ(alone.unknownSwitches, Args{word});
        EXPECT_NE(CommandLineUsage().find(word), std::string::npos);
    }
}

TEST(CommandLineTest, DoubleDashEndsTheSwitches)
{
    // After --, -q is a plain word: it becomes fileOrUrl and does not set command-line mode, while
    // -logurls before the marker still applies.
    const CommandLine line = ParseCommandLine({"-logurls", "--", "-q"});
    EXPECT_TRUE(line.logUrls);
    EXPECT_FALSE(line.commandLineMode);
    EXPECT_EQ(line.fileOrUrl, "-q");
}

TEST(CommandLineTest, HelpAndVersion)
{
    EXPECT_TRUE(ParseCommandLine({"--help"}).showHelp);
    EXPECT_TRUE(ParseCommandLine({"--version"}).showVersion);
    // Help answers only to the double-dash spelling; -help does not set showHelp.
    EXPECT_FALSE(ParseCommandLine({"-help"}).showHelp);
    EXPECT_NE(CommandLineUsage().find("-logurls"), std::string::npos);
}

} // namespace
} // namespace vorrabine
