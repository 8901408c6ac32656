/*
 * Tests how each filter condition kind is made from its code, how it reads and writes its
 * parameter text, and what description and rejection reason it shows. createFilterCondition turns
 * a numeric kind code into a condition. readParameterText parses that kind's text into its fields,
 * and parameterText writes the fields back. The parameterised suites check round trips, refused
 * texts with the fields a refusal leaves behind, and descriptions and reasons. Extra tests cover
 * keyword phrase length, 32-bit size limits, six-decimal dates and appending URL items.
 * makeCondition from the shared support header builds a condition and fails the test when its text
 * is refused.
 */
#include "filters/date_conditions.h"
#include "filters/filter_factory.h"
#include "filters/filter_kind.h"
#include "filters/keyword_condition.h"
#include "filters/no_filter_condition.h"
#include "filters/size_condition.h"
#include "filters/url_conditions.h"
#include "tests/filters/filter_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vorrabine {
namespace {

using test::makeCondition;

// Every code from 0 up to FilterKindCount - 1 must give a condition that reports the same code and
// has a non-empty name. The expected-text table below has twelve entries and code 12 is refused,
// so the valid codes are 0 through 11.
TEST(FilterKinds, FactoryMakesEveryKindWithItsCodeAndNothingElse)
{
    for (int code = 0; code < FilterKindCount; ++code) {
        auto condition = createFilterCondition(code);
        ASSERT_TRUE(condition) << code;
        EXPECT_EQ(condition->kindCode(), code);
        EXPECT_FALSE(filterKindName(code).empty());
    }
    // -1, 12 and 65536 all lie outside 0..11, so the factory gives an empty pointer for each, and
    // the name of 12 is empty.
    for (int code : {-1, 12, 65536})
        EXPECT_FALSE(createFilterCondition(code)) << code;
    EXPECT_EQ(filterKindName(12), "");
    EXPECT_EQ(filterKindName(0), "No filter");
    EXPECT_EQ(filterKindName(5), "URLs or parts of URLS");
    EXPECT_EQ(filterKindName(11), "Keywords");
}

TEST(FilterKinds, DefaultParameterTexts)
{
    // Indexed by kind code. Code 2 is null because a new modified-date condition takes the moment
    // it was created as its date, which no fixed text can match.
    const char* expected[FilterKindCount] = {"", "1,0", nullptr, "1", "", "1;", "0;1", "20", "1;", "0;1", "7", "0;;0"};
    for (int code = 0; code < FilterKindCount; ++code) {
        if (!expected[code])
            continue; // the date is the moment of creation
        EXPECT_EQ(createFilterCondition(code)->parameterText(), expected[code]) << code;
    }
    // Code 2 is the modified-date kind. The static_cast relies on the factory having made a
    // ModifiedDateCondition. Its default date must be valid, and its before flag is false, which
    // means a "since" condition.
    auto date = createFilterCondition(2);
    auto* modified = static_cast<ModifiedDateCondition*>(date.get());
    EXPECT_TRUE(modified->date().valid);
    EXPECT_FALSE(modified->before());
}

// A size condition (code 1) written under a parent gets its kind code and a semicolon in front,
// "1;" plus "1,51200". The root and a condition without a parent write only their parameters.
TEST(FilterKinds, ParameterTextStartsWithTheCodeOnlyUnderAParent)
{
    NoFilterCondition root;
    // addChild gives back the added node as a tree-node pointer, so it is cast back to
    // FilterCondition to call parameterText.
    auto* size = static_cast<FilterCondition*>(root.addChild(makeCondition(FilterKind::Size, "1,51200")));
    EXPECT_EQ(size->parameterText(), "1;1,51200");
    EXPECT_EQ(root.parameterText(), "");
    EXPECT_EQ(makeCondition(FilterKind::Size, "1,51200")->parameterText(), "1,51200");
}

// One round-trip case: the text read into a condition of the given kind, and the text that
// condition is expected to write.
struct TextCase {
    FilterKind kind;
    const char* read;
    const char* written;
};

class ParameterTextRoundTrip : public ::testing::TestWithParam<TextCase> {};

// After checking the written text, the test reads that text into a fresh condition and writes it
// again. This shows the written form is stable, even when the text that was read first was
// normalised.
TEST_P(ParameterTextRoundTrip, ReadsAndWritesBack)
{
    const TextCase& c = GetParam();
    // makeCondition already fails the test if the text is refused; the ASSERT below stops before
    // the condition is used.
    auto condition = makeCondition(c.kind, c.read);
    ASSERT_TRUE(condition);
    EXPECT_EQ(condition->parameterText(), c.written);
    // What was written reads back to the same text.
    auto again = makeCondition(c.kind, c.written);
    EXPECT_EQ(again->parameterText(), c.written);
}

// These cases show the normalising rules. NoFilter ignores its text. A size limit is written as a
// signed 32-bit number, so 2147483648 comes back as -2147483648 and 4294967295 as -1. An object
// type or download time that cannot be parsed falls back to the default, 0 or 20. URL lists drop
// trailing empty items but keep inner ones. A keyword text missing its last field gets ";0", and
// keyword flags that are not numbers are written as 0.
INSTANTIATE_TEST_SUITE_P(
    EveryKind, ParameterTextRoundTrip,
    ::testing::Values(
        TextCase{FilterKind::NoFilter, "", ""}, TextCase{FilterKind::NoFilter, "anything at all", ""},
        TextCase{FilterKind::Size, "1,51200", "1,51200"}, TextCase{FilterKind::Size, "0,1024", "0,1024"},
        TextCase{FilterKind::Size, "1,-2147483648", "1,-2147483648"}, // 2 GB
        TextCase{FilterKind::Size, "1,2147483648", "1,-2147483648"},
        TextCase{FilterKind::Size, "1,4294967295", "1,-1"}, // 4 GB less one byte
        TextCase{FilterKind::Size, "1,-1", "1,-1"},
        TextCase{FilterKind::ModifiedDate, "0,45123.500000", "0,45123.500000"},
        TextCase{FilterKind::ModifiedDate, "1,45123.123456", "1,45123.123456"},
        TextCase{FilterKind::ModifiedDate, "1,-1.250000", "1,-1.250000"}, TextCase{FilterKind::ObjectType, "1", "1"},
        TextCase{FilterKind::ObjectType, "0", "0"}, TextCase{FilterKind::ObjectType, "html", "0"},
        TextCase{FilterKind::MimeType, "text/html;image/gif", "text/html;image/gif"},
        TextCase{FilterKind::MimeType, "", ""}, TextCase{FilterKind::Url, "0;%root%", "0;%root%"},
        TextCase{FilterKind::Url, "1;cgi,search", "1;cgi,search"},
        TextCase{FilterKind::Url, "a,b", "1;a,b"}, // without ";" exclude keeps its value
        TextCase{FilterKind::Url, "0;a,,b,", "0;a,,b"}, TextCase{FilterKind::Url, "0;,", "0;"}, // one empty item
        TextCase{FilterKind::Depth, "3;1", "3;1"}, TextCase{FilterKind::Depth, "2;0", "2;0"},
        TextCase{FilterKind::DownloadTime, "20", "20"}, TextCase{FilterKind::DownloadTime, "-5", "-5"},
        TextCase{FilterKind::DownloadTime, "soon", "20"}, TextCase{FilterKind::Extension, "1;.gif,.jpg", "1;.gif,.jpg"},
        TextCase{FilterKind::ServerDepth, "0;1", "0;1"}, TextCase{FilterKind::ServerDepth, "2;0", "2;0"},
        TextCase{FilterKind::RecentChange, "30", "30"}, TextCase{FilterKind::Keyword, "0;two words;1", "0;two words;1"},
        TextCase{FilterKind::Keyword, "0;a;b;0", "0;a;b;0"}, TextCase{FilterKind::Keyword, "1;solo", "1;solo;0"},
        TextCase{FilterKind::Keyword, "x;phrase;y", "0;phrase;0"}));

// The keyword text is first field, phrase, last field. The last field is the negation flag, and
// the phrase runs from the first to the last semicolon, so "0;a;b;0" gives the phrase "a;b". With
// a first field of 0 the condition is not case sensitive.
TEST(ParameterText, KeywordTextsReadAsPhraseAndNegation)
{
    auto twoWords = makeCondition<KeywordCondition>(FilterKind::Keyword, "0;two words;1");
    EXPECT_EQ(twoWords->phrase(), "two words");
    EXPECT_TRUE(twoWords->negate());
    EXPECT_FALSE(twoWords->caseSensitive());
    auto withSemicolon = makeCondition<KeywordCondition>(FilterKind::Keyword, "0;a;b;0");
    EXPECT_EQ(withSemicolon->phrase(), "a;b");
    EXPECT_FALSE(withSemicolon->negate());
}

// After a 600-byte phrase is set, parameterText writes only its first 500 bytes between the two
// flags.
TEST(ParameterText, KeywordPhraseIsWrittenUpToFiveHundredBytes)
{
    auto keyword = makeCondition<KeywordCondition>(FilterKind::Keyword, "1;x;0");
    keyword->setPhrase(std::string(600, 'p'));
    EXPECT_EQ(keyword->parameterText(), "1;" + std::string(500, 'p') + ";0");
}

// Limits from 0x80000000 upward are written as negative signed numbers. Reading that text back
// must restore the same unsigned value: for example, 0xFFFFFFFF is written as "1,-1" and read back
// as 0xFFFFFFFF. The smaller flag written as 1 must survive too.
TEST(ParameterText, SizeLimitOfTwoGigabytesAndMoreKeepsItsBits)
{
    for (std::uint32_t limit : {0x7FFFFFFFu, 0x80000000u, 0xC0000000u, 0xFFFFFFFFu}) {
        auto size = makeCondition<SizeCondition>(FilterKind::Size, "1,0");
        size->setLimit(limit);
        auto back = makeCondition<SizeCondition>(FilterKind::Size, size->parameterText());
        EXPECT_EQ(back->limit(), limit);
        EXPECT_TRUE(back->smaller());
    }
}

// Dates are written with six decimals, so the value read back lies within half a millionth of a
// day of the value set. For example, 45123.1234564 is written as 45123.123456. The test also
// covers values that round up at the sixth digit and a negative date. Reading and writing a second
// time must then give exactly the same text.
TEST(ParameterText, DateSurvivesToTheSixthDecimal)
{
    for (double days : {45123.1234564, 45123.9999994, 1.0000004, 36526.000001, -3.5}) {
        auto date = makeCondition<ModifiedDateCondition>(FilterKind::ModifiedDate, "0,0");
        date->setDate({days, true});
        const std::string text = date->parameterText();
        auto back = makeCondition<ModifiedDateCondition>(FilterKind::ModifiedDate, text);
        EXPECT_NEAR(back->date().days, days, 0.5e-6) << text;
        EXPECT_TRUE(back->date().valid);
        EXPECT_EQ(back->parameterText(), text);
    }
}

// readParameterText on a URL condition adds the new items after the existing "a" instead of
// replacing them, while the exclude flag takes the new value 1.
TEST(ParameterText, ItemsAreAppendedToTheExistingOnes)
{
    auto urls = makeCondition<UrlCondition>(FilterKind::Url, "0;a");
    EXPECT_TRUE(urls->readParameterText("1;b,c"));
    EXPECT_EQ(urls->items(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(urls->exclude());
}

// A text a kind must refuse, and the parameter text the condition writes after the refusal.
struct RefusedCase {
    FilterKind kind;
    const char* read;
    const char* left; // the parameter text after the refusal
};

class ParameterTextRefused : public ::testing::TestWithParam<RefusedCase> {};

// The condition comes straight from the factory, because makeCondition would fail the test on a
// refused text. For modified dates only the first two characters, the before flag and its comma,
// are compared, since the date left behind is the moment of creation.
TEST_P(ParameterTextRefused, FailsAndKeepsWhatTheRulesSay)
{
    const RefusedCase& c = GetParam();
    auto condition = createFilterCondition(static_cast<int>(c.kind));
    EXPECT_FALSE(condition->readParameterText(c.read)) << c.read;
    if (c.kind == FilterKind::ModifiedDate)
        EXPECT_EQ(condition->parameterText().substr(0, 2), c.left);
    else
        EXPECT_EQ(condition->parameterText(), c.left);
}

// A refusal does not restore the defaults in one way for every kind. Size resets both fields to 0,
// giving "0,0" rather than its default "1,0". The date kind keeps the before flag it had already
// read. Depth keeps a first number already read, so "3" leaves "3;1", while a bad first field
// leaves the default "0;1". Recent change keeps 7 days, and a keyword text with no separator
// leaves "0;;0".
INSTANTIATE_TEST_SUITE_P(
    BadTexts, ParameterTextRefused,
    ::testing::Values(RefusedCase{FilterKind::Size, "1", "0,0"}, // both fields 0
                      RefusedCase{FilterKind::Size, "abc", "0,0"},
                      RefusedCase{FilterKind::Size, "1,4294967296", "0,0"}, // does not fit in 32 bits
                      RefusedCase{FilterKind::Size, "1;51200", "0,0"},
                      RefusedCase{FilterKind::ModifiedDate, "1", "1,"}, // before is kept
                      RefusedCase{FilterKind::ModifiedDate, "1,abc", "1,"},
                      RefusedCase{FilterKind::ModifiedDate, "1,nan", "1,"},
                      RefusedCase{FilterKind::ModifiedDate, "0,1e300", "0,"},
                      RefusedCase{FilterKind::Depth, "3", "3;1"}, // a first number already read stays
                      RefusedCase{FilterKind::Depth, "x;0", "0;1"}, RefusedCase{FilterKind::ServerDepth, "abc", "0;1"},
                      RefusedCase{FilterKind::RecentChange, "week", "7"},
                      RefusedCase{FilterKind::Keyword, "no separator", "0;;0"}));

// A recent-change condition of 30 days sets its date 30 days before the current local date,
// compared through linearDays. It is a "since" condition, so before is false.
TEST(ParameterText, RecentChangeDateFollowsTheDays)
{
    auto recent = makeCondition<RecentChangeCondition>(FilterKind::RecentChange, "30");
    const DateValue now = currentLocalDate();
    EXPECT_NEAR(linearDays(now.days) - linearDays(recent->date().days), 30.0, 0.001);
    EXPECT_FALSE(recent->before());
}

// The parameters for one kind, and the description and rejection reason they must produce.
struct DescriptionCase {
    FilterKind kind;
    const char* parameters;
    const char* description;
    const char* reason;
};

class DescriptionAndReason : public ::testing::TestWithParam<DescriptionCase> {};

// For every case labelText must equal description, so the labels the tree shows and sorts by are
// these descriptions.
TEST_P(DescriptionAndReason, MatchTheParameters)
{
    const DescriptionCase& c = GetParam();
    auto condition = makeCondition(c.kind, c.parameters);
    EXPECT_EQ(condition->description(), c.description);
    EXPECT_EQ(condition->labelText(), c.description);
    EXPECT_EQ(condition->rejectionReason(), c.reason);
}

// Dates show in the C locale's date format, which the tests run in.
INSTANTIATE_TEST_SUITE_P(
    EveryKind, DescriptionAndReason,
    ::testing::Values(DescriptionCase{FilterKind::NoFilter, "", "All objects", "No info."},
                      DescriptionCase{FilterKind::Size, "1,51200", "Objects smaller than 50.0Kb", "Too big."},
                      DescriptionCase{FilterKind::Size, "0,1024", "Objects larger than 1.0Kb", "Too small."},
                      DescriptionCase{FilterKind::Size, "1,-2147483648", "Objects smaller than 2.0Gb", "Too big."},
                      DescriptionCase{FilterKind::ModifiedDate, "1,45123.5", "Objects modified before 07/16/23",
                                      "Object not modified before 07/16/23"},
                      DescriptionCase{FilterKind::ModifiedDate, "0,45123.5", "Objects modified since 07/16/23",
                                      "Object not modified since 07/16/23"},
                      DescriptionCase{FilterKind::ObjectType, "1", "HTML pages", "Binary object."},
                      DescriptionCase{FilterKind::ObjectType, "0", "Binary objects", "HTML object."},
                      DescriptionCase{FilterKind::MimeType, "text/html;image/gif",
                                      "Objects of type text/html;image/gif", "Unwanted MIME type."},
                      DescriptionCase{FilterKind::Url, "0;a,b,c", "URLs containing 'a', 'b' or 'c'", "URL contents."},
                      DescriptionCase{FilterKind::Url, "0;a,b", "URLs containing 'a' or 'b'", "URL contents."},
                      DescriptionCase{FilterKind::Url, "1;%root%", "URLs not containing 'Root URL'", "URL contents."},
                      DescriptionCase{FilterKind::Depth, "0;1", "Root page only (plus embedded objects)", "Too deep."},
                      DescriptionCase{FilterKind::Depth, "0;0", "At least 0 pages from the root", "Not deep enough."},
                      DescriptionCase{FilterKind::Depth, "1;1", "At most 1 pages from the root", "Too deep."},
                      DescriptionCase{FilterKind::Depth, "3;0", "At least 3 pages from the root", "Not deep enough."},
                      DescriptionCase{FilterKind::DownloadTime, "20", "Objects with a download time greater than 20s",
                                      "Download time."},
                      DescriptionCase{FilterKind::DownloadTime, "125",
                                      "Objects with a download time greater than 2m 5s", "Download time."},
                      DescriptionCase{FilterKind::Extension, "1;.gif,.jpg", "Not file extensions of '.gif' or '.jpg'",
                                      "Unwanted file extension."},
                      DescriptionCase{FilterKind::Extension, "0;.pdf", "File extensions of '.pdf'",
                                      "Unwanted file extension."},
                      DescriptionCase{FilterKind::ServerDepth, "0;1", "Links on this server", "Server depth."},
                      DescriptionCase{FilterKind::ServerDepth, "2;1",
                                      "Objects no more than 2 servers 'away' from the root", "Server depth."},
                      DescriptionCase{FilterKind::ServerDepth, "2;0", "Objects at least 2 servers 'away' from the root",
                                      "Server depth."},
                      DescriptionCase{FilterKind::RecentChange, "30", "Objects modified in the last 30 days",
                                      "Object not modified in the last 30 days"},
                      DescriptionCase{FilterKind::Keyword, "0;abc;0", "Pages  containing the phrase 'abc'",
                                      "Keyword abc not found in page."},
                      DescriptionCase{FilterKind::Keyword, "0;abc;1", "Pages  not containing the phrase 'abc'",
                                      "Keyword abc found in page."}));

// The object-type kind, code 3, reports icon 0 for its normal state and icon 1 for its selected
// state.
TEST(Conditions, IconsAreNormalAndSelected)
{
    EXPECT_EQ(createFilterCondition(3)->iconIndices(), (std::pair<int, int>{0, 1}));
}

} // namespace
} // namespace vorrabine
