/*
 * Tests for how each filter condition's evaluate decides on a LinkRecord, built through
 * makeCondition from a kind and its parameter text. RecordFixture supplies the records, their
 * parents and the crawl context, and a test sets fields such as length, dates, kind, content type
 * or read buffer before each call. Most conditions pass a record while the value they need is
 * still unknown and decide once it is set. The date conditions can also change the record, and the
 * keyword condition keeps state between calls until reset.
 */
#include "filters/date_conditions.h"
#include "filters/keyword_condition.h"
#include "filters/url_conditions.h"
#include "tests/filters/filter_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

namespace vorrabine {
namespace {

using test::makeCondition;
using test::RecordFixture;
using namespace std::chrono_literals;

TEST(EvaluateNoFilter, PassesEveryRecord)
{
    RecordFixture records;
    LinkRecord& record = records.add("http://elsewhere.org/x.zip");
    record.addFlags(LinkFlag::Excluded);
    // Even a record flagged Excluded passes.
    EXPECT_TRUE(makeCondition(FilterKind::NoFilter, "")->evaluate(record));
}

TEST(EvaluateSize, ComparesTheLengthStrictlyInBothForms)
{
    RecordFixture records;
    LinkRecord& record = records.add("http://www.example.com/dir/a.zip");
    auto smaller = makeCondition(FilterKind::Size, "1,51200");
    // The first parameter picks the direction: 1 passes lengths below the limit, 0 lengths above
    // it.
    auto larger = makeCondition(FilterKind::Size, "0,51200");
    const struct {
        std::uint64_t length;
        bool smallerPasses;
        bool largerPasses;
    } cases[] = {
        {0, true, false}, // unknown length: "larger" rejects at queue time
        {51199, true, false}, {51200, false, false}, {51201, false, true}, {60000, false, true},
    };
    for (const auto& c : cases) {
        record.setContentLength(c.length);
        EXPECT_EQ(smaller->evaluate(record), c.smallerPasses) << c.length;
        EXPECT_EQ(larger->evaluate(record), c.largerPasses) << c.length;
    }
}

TEST(EvaluateSize, LimitAbove2GbIsUnsignedAndLengthsAbove4GbCompareWhole)
{
    RecordFixture records;
    LinkRecord& record = records.add("http://www.example.com/dir/big.iso");
    // The limit text -1 is read as the unsigned 32-bit value 4294967295.
    auto smaller = makeCondition(FilterKind::Size, "1,-1"); // 4 GB less one byte
    record.setContentLength(3'000'000'000ULL);
    EXPECT_TRUE(smaller->evaluate(record));
    record.setContentLength(5'000'000'000ULL);
    // 5,000,000,000 cut to 32 bits would be 705,032,704 and pass, so failing here shows the length
    // is compared whole.
    EXPECT_FALSE(smaller->evaluate(record));
}

class EvaluateDate : public ::testing::Test {
protected:
    static constexpr double FilterDays = 45123.5;
    RecordFixture records;
    // Fields initialise in declaration order, so records must come before record, which is added
    // to it.
    LinkRecord& record = records.add("http://www.example.com/dir/page.html");
    FileTime filterTime = fileTimeFromDate(FilterDays);
    std::unique_ptr<ModifiedDateCondition> since =
        makeCondition<ModifiedDateCondition>(FilterKind::ModifiedDate, "0,45123.500000");
    std::unique_ptr<ModifiedDateCondition> before =
        makeCondition<ModifiedDateCondition>(FilterKind::ModifiedDate, "1,45123.500000");
};

TEST_F(EvaluateDate, UnknownModificationPassesAndEqualFailsBothForms)
{
    EXPECT_TRUE(since->evaluate(record));
    EXPECT_TRUE(before->evaluate(record));
    // A "since" condition on a record with no modification date leaves the conditional request
    // date unset.
    EXPECT_FALSE(record.ifModifiedSince()); // nothing is asked before the date is known

    record.setServerModified(filterTime);
    EXPECT_FALSE(since->evaluate(record));
    EXPECT_FALSE(before->evaluate(record));

    // Each comparison is strict, so one second either side of the filter time is enough to split
    // the two forms.
    record.setServerModified(filterTime + 1s);
    EXPECT_TRUE(since->evaluate(record));
    EXPECT_FALSE(before->evaluate(record));

    record.setServerModified(filterTime - 1s);
    EXPECT_FALSE(since->evaluate(record));
    EXPECT_TRUE(before->evaluate(record));
}

TEST_F(EvaluateDate, SinceRaisesTheConditionalRequestDateOnly)
{
    record.setServerModified(filterTime + 24h);
    EXPECT_TRUE(before->evaluate(record) == false);
    EXPECT_FALSE(record.ifModifiedSince()); // "before" never touches it

    ASSERT_TRUE(since->evaluate(record));
    ASSERT_TRUE(record.ifModifiedSince());
    EXPECT_EQ(*record.ifModifiedSince(), filterTime);

    // "since" only raises the conditional date to the filter time; a later date already set is
    // left alone.
    record.setIfModifiedSince(filterTime + 48h); // later: kept
    (void)since->evaluate(record);
    EXPECT_EQ(*record.ifModifiedSince(), filterTime + 48h);

    record.setIfModifiedSince(filterTime - 48h); // earlier: raised
    (void)since->evaluate(record);
    EXPECT_EQ(*record.ifModifiedSince(), filterTime);
}

TEST_F(EvaluateDate, InvalidFilterDateFailsKnownDates)
{
    // The second field marks the date invalid, and an invalid filter date fails any known
    // modification date.
    since->setDate({FilterDays, false});
    record.setServerModified(filterTime + 1s);
    EXPECT_FALSE(since->evaluate(record));
}

TEST(EvaluateRecentChange, PassesChangesWithinTheDays)
{
    RecordFixture records;
    LinkRecord& record = records.add("http://www.example.com/dir/news.html");
    auto recent = makeCondition<RecentChangeCondition>(FilterKind::RecentChange, "7");
    // The reference date is read back from the condition, so the boundary check does not depend on
    // the current day.
    const FileTime reference = fileTimeFromDate(recent->date().days);
    record.setServerModified(reference + 1s);
    EXPECT_TRUE(recent->evaluate(record));
    record.setServerModified(reference);
    EXPECT_FALSE(recent->evaluate(record));
    // The filter date is a local calendar reading and a file time's reading is UTC; the
    // margins below cover every zone.
    record.setServerModified(std::chrono::system_clock::now());
    EXPECT_TRUE(recent->evaluate(record));
    // Nine days is two days outside the seven-day window, enough to cover any time-zone offset.
    record.setServerModified(std::chrono::system_clock::now() - 24h * 9);
    EXPECT_FALSE(recent->evaluate(record));
}

TEST(EvaluateObjectType, DecidesOnlyOnceTheKindIsKnown)
{
    RecordFixture records;
    LinkRecord& record = records.add("http://www.example.com/dir/x");
    auto html = makeCondition(FilterKind::ObjectType, "1");
    auto binary = makeCondition(FilterKind::ObjectType, "0");
    const struct {
        LinkKind kind;
        bool htmlPasses;
        bool binaryPasses;
    } cases[] = {
        {LinkKind::Unknown, true, true}, {LinkKind::Html, true, false},  {LinkKind::Css, false, true},
        {LinkKind::Binary, false, true}, {LinkKind::Flash, false, true},
    };
    for (const auto& c : cases) {
        record.setKind(c.kind);
        EXPECT_EQ(html->evaluate(record), c.htmlPasses) << static_cast<int>(c.kind);
        EXPECT_EQ(binary->evaluate(record), c.binaryPasses) << static_cast<int>(c.kind);
    }
}

TEST(EvaluateMimeType, MediaTypeWithoutParametersMustOccurInsideTheSelection)
{
    RecordFixture records;
    LinkRecord& record = records.add("http://www.example.com/dir/x");
    auto types = makeCondition(FilterKind::MimeType, "text/html;image/gif");
    auto none = makeCondition(FilterKind::MimeType, "");
    EXPECT_TRUE(types->evaluate(record)); // not known yet
    EXPECT_TRUE(none->evaluate(record));
    // Parameters are not part of the type, and letter case does not count.
    for (const char* passing : {"text/html", "image/gif", "text/h", "gif", "Text/HTML", "text/html; charset=utf-8",
                                "TEXT/HTML; Charset=UTF-8", " image/GIF ;q=1"}) {
        record.setContentType(passing);
        EXPECT_TRUE(types->evaluate(record)) << passing;
    }
    // A parameter naming a selected type does not count, since only "text/plain" is compared;
    // "application/xhtml+xml" occurs nowhere in the selection.
    for (const char* failing : {"image/png", "text/plain; charset=text/html", "application/xhtml+xml"}) {
        record.setContentType(failing);
        EXPECT_FALSE(types->evaluate(record)) << failing;
    }
    record.setContentType("text/html");
    EXPECT_FALSE(none->evaluate(record)); // an empty selection rejects every known type
}

TEST(EvaluateUrl, RootItemPassesTheUrlsBelowTheRootIgnoringCase)
{
    RecordFixture records("http://www.example.com/Dir/");
    // The %root% item stands for the root URL of the fixture, compared as a prefix without regard
    // to case.
    auto below = makeCondition(FilterKind::Url, "0;%root%");
    const struct {
        const char* url;
        bool passes;
    } cases[] = {
        {"http://www.example.com/Dir/page.html", true},
        {"HTTP://WWW.EXAMPLE.COM/DIR/sub/x.gif", true},
        {"http://www.example.com/other/page.html", false},
        {"http://www.example.com/", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(below->evaluate(records.add(c.url)), c.passes) << c.url;
}

TEST(EvaluateUrl, RootItemTakesEmbeddedObjectsOfTheRootServerOnModernPages)
{
    RecordFixture records("http://www.example.com/docs/");
    LinkRecord& style = records.add(records.root(), "http://WWW.example.com/static/site.css", LinkFlag::Embedded);
    LinkRecord& page = records.add("http://www.example.com/other/page.html");
    LinkRecord& elsewhere = records.add(records.root(), "http://cdn.example.net/site.css", LinkFlag::Embedded);
    LinkRecord& otherPort = records.add(records.root(), "http://www.example.com:8080/site.css", LinkFlag::Embedded);
    auto below = makeCondition(FilterKind::Url, "0;%root%");
    auto notBelow = makeCondition(FilterKind::Url, "1;%root%");

    // With modern pages, an embedded object passes "below the root" when it is on the root's host,
    // compared without case, and on the same port, wherever its path is.
    records.context().naming.modernPages = true;
    EXPECT_TRUE(below->evaluate(style));
    EXPECT_FALSE(below->evaluate(page));
    EXPECT_FALSE(below->evaluate(elsewhere));
    EXPECT_FALSE(below->evaluate(otherPort));
    // The negated form still sees the stylesheet's URL as outside the root, so it passes.
    EXPECT_TRUE(notBelow->evaluate(style)); // an exclusion of the root's URL reads the URL only

    records.context().naming.modernPages = false;
    EXPECT_FALSE(below->evaluate(style));
}

TEST(EvaluateUrl, IncludeAndExcludeLists)
{
    RecordFixture records;
    LinkRecord& cgi = records.add("http://www.example.com/cgi-bin/run");
    LinkRecord& search = records.add("http://www.example.com/SEARCH?q=1");
    LinkRecord& page = records.add("http://www.example.com/dir/page.html");
    // Items match as substrings without regard to case, so "search" matches "SEARCH".
    auto skip = makeCondition(FilterKind::Url, "1;cgi,search");
    EXPECT_FALSE(skip->evaluate(cgi));
    EXPECT_FALSE(skip->evaluate(search));
    EXPECT_TRUE(skip->evaluate(page));
    auto need = makeCondition(FilterKind::Url, "0;cgi,search");
    EXPECT_TRUE(need->evaluate(cgi));
    EXPECT_TRUE(need->evaluate(search));
    EXPECT_FALSE(need->evaluate(page));

    EXPECT_FALSE(makeCondition(FilterKind::Url, "0;")->evaluate(page));         // empty include list
    EXPECT_TRUE(makeCondition(FilterKind::Url, "1;")->evaluate(page));          // empty exclude list
    // An empty item occurs in every URL, so it matches and flips both forms.
    EXPECT_TRUE(makeCondition(FilterKind::Url, "0;nothing,,")->evaluate(page)); // an empty item matches
    EXPECT_FALSE(makeCondition(FilterKind::Url, "1;nothing,,")->evaluate(page));
}

TEST(PathExtension, ScansBackToTheSecondCharacter)
{
    const struct {
        const char* path;
        const char* extension;
    } cases[] = {
        {"/docs/Report.PDF", ".PDF"},
        {"/dir.v2/file", ""},
        {"/a.tar.gz", ".gz"},
        {"/.htaccess", ".htaccess"},
        {".b", ""},
        {"a.b", ".b"},
        {"c:x", ""},
        {"dir\\file", ""},
        {"/", ""},
        {"", ""},
    };
    // The scan stops at '/', '\\' or ':', never looks at the first character, and returns from the
    // dot found to the end: ".b" gives nothing, "a.b" gives ".b".
    for (const auto& c : cases)
        EXPECT_EQ(pathExtension(c.path), c.extension) << c.path;
}

TEST(EvaluateExtension, ComparesTheDisplayPathExtensionIgnoringCase)
{
    RecordFixture records;
    // The query and fragment are not part of the display path, so ".PDF" and ".gif" are still
    // found.
    LinkRecord& pdf = records.add("http://www.example.com/docs/Report.PDF?x=1");
    LinkRecord& plain = records.add("http://www.example.com/dir.v2/file");
    LinkRecord& tagged = records.add("http://www.example.com/a.gif#top");
    auto only = makeCondition(FilterKind::Extension, "0;.pdf,.GIF");
    EXPECT_TRUE(only->evaluate(pdf));
    EXPECT_FALSE(only->evaluate(plain));
    EXPECT_TRUE(only->evaluate(tagged));
    auto skip = makeCondition(FilterKind::Extension, "1;.pdf");
    EXPECT_FALSE(skip->evaluate(pdf));
    EXPECT_TRUE(skip->evaluate(plain));
    // An empty list passes every record in both forms.
    for (const char* empty : {"0;", "1;"}) {
        auto none = makeCondition(FilterKind::Extension, empty);
        EXPECT_TRUE(none->evaluate(pdf)) << empty;
        EXPECT_TRUE(none->evaluate(plain)) << empty;
    }
}

TEST(EvaluateDepth, CountsPagesAwayFromTheRootWithEmbeddedObjectsAtTheirPagesDepth)
{
    RecordFixture records;
    LinkRecord& style = records.add(records.root(), "http://www.example.com/site.css", LinkFlag::Embedded);
    LinkRecord& one = records.add("http://www.example.com/1");
    LinkRecord& picture = records.add(one, "http://www.example.com/1.png", LinkFlag::Embedded);
    LinkRecord& two = records.add(one, "http://www.example.com/2");
    // The order of the records in each row of passes.
    LinkRecord* const order[] = {&style, &one, &picture, &two};
    const struct {
        const char* parameters;
        bool passes[4];
    } cases[] = {
        {"0;1", {true, false, false, false}}, // the root page only, with what it embeds
        {"1;1", {true, true, true, false}},   // "no more than 1": the root and the pages it links to
        {"2;1", {true, true, true, true}},    {"1;0", {false, true, true, true}}, // "at least 1"
        {"2;0", {false, false, false, true}}, {"0;0", {true, true, true, true}},
    };
    for (const auto& c : cases)
        for (std::size_t i = 0; i < std::size(order); ++i)
            EXPECT_EQ(makeCondition(FilterKind::Depth, c.parameters)->evaluate(*order[i]), c.passes[i])
                << c.parameters << " " << order[i]->url();
}

TEST(EvaluateDownloadTime, PassesUpToTheLimitInclusive)
{
    RecordFixture records;
    LinkRecord& record = records.add("http://www.example.com/slow.zip");
    auto time = makeCondition(FilterKind::DownloadTime, "20");
    // A limit of 20 admits an elapsed value of 20000 and rejects 20001; zero also passes.
    record.setElapsed(20000);
    EXPECT_TRUE(time->evaluate(record));
    record.setElapsed(20001);
    EXPECT_FALSE(time->evaluate(record));
    record.setElapsed(0);
    EXPECT_TRUE(time->evaluate(record));
}

TEST(EvaluateServerDepth, RootServerAndHostChanges)
{
    RecordFixture records("http://www.Example.com/");
    // Hosts compare without case, so this record is still on the root server.
    LinkRecord& same = records.add("http://WWW.EXAMPLE.COM/page.html");
    LinkRecord& away = records.add("http://other.org/x.html");
    LinkRecord& further = records.add(away, "http://third.net/y.html");
    LinkRecord& back = records.add(further, "http://third.net/z.html");
    auto onServer = makeCondition(FilterKind::ServerDepth, "0;1");
    EXPECT_TRUE(onServer->evaluate(same));
    EXPECT_FALSE(onServer->evaluate(away));
    auto atMostOne = makeCondition(FilterKind::ServerDepth, "1;1");
    auto atLeastTwo = makeCondition(FilterKind::ServerDepth, "2;0");
    EXPECT_TRUE(atMostOne->evaluate(same));
    EXPECT_TRUE(atMostOne->evaluate(away));
    EXPECT_FALSE(atMostOne->evaluate(further));
    EXPECT_FALSE(atLeastTwo->evaluate(away));
    EXPECT_TRUE(atLeastTwo->evaluate(further));
    // Server changes are counted along the parent chain: away is 1, further 2, and back stays at
    // 2.
    EXPECT_TRUE(atLeastTwo->evaluate(back)); // same host as its parent: no further change
}

class EvaluateKeyword : public ::testing::Test {
protected:
    void readBlock(std::string_view text)
    {
        // No terminator is written, so bytes beyond text keep whatever an earlier block left
        // there.
        std::memcpy(buffer.readBuffer.data(), text.data(), text.size());
        buffer.readLength = text.size();
    }

    RecordFixture records;
    LinkRecord& page = records.add("http://www.example.com/page.html");
    ThreadBuffer buffer;
};

TEST_F(EvaluateKeyword, PassesUntilABlockIsRead)
{
    auto keyword = makeCondition(FilterKind::Keyword, "0;needle;0");
    page.setKind(LinkKind::Html);
    // With no buffer, nothing read, or empty text before a zero byte, there is nothing to search
    // and the record passes.
    EXPECT_TRUE(keyword->evaluate(page)); // no buffer
    page.setThreadBuffer(&buffer);
    EXPECT_TRUE(keyword->evaluate(page)); // nothing read
    readBlock(std::string_view("\0abc", 4));
    EXPECT_TRUE(keyword->evaluate(page)); // empty up to the zero byte
}

TEST_F(EvaluateKeyword, FindIsRememberedUntilReset)
{
    auto keyword = makeCondition(FilterKind::Keyword, "0;Needle;0");
    page.setKind(LinkKind::Html);
    page.setThreadBuffer(&buffer);
    readBlock("<html>no phrase here");
    // After a block has been read and searched without a find, the record fails.
    EXPECT_FALSE(keyword->evaluate(page)); // even if a later block holds it
    readBlock("<p>a NEEDLE in the block");
    EXPECT_TRUE(keyword->evaluate(page));
    readBlock("later block without it");
    EXPECT_TRUE(keyword->evaluate(page)); // found once: passes for the rest of the download
    keyword->reset();
    // reset clears the remembered find, so the same block now fails again.
    EXPECT_FALSE(keyword->evaluate(page));
}

TEST_F(EvaluateKeyword, OnlyTheBytesOfTheLastReadCount)
{
    auto keyword = makeCondition(FilterKind::Keyword, "0;needle;0");
    page.setKind(LinkKind::Html);
    page.setThreadBuffer(&buffer);
    readBlock("stale bytes with the needle");
    // Only the first five bytes count, so the needle left later in the buffer is not seen.
    buffer.readLength = 5; // a short read: the rest of the buffer is left over from before
    EXPECT_FALSE(keyword->evaluate(page));
    readBlock(std::string_view("short\0 needle", 13));
    EXPECT_FALSE(keyword->evaluate(page)); // the text ends at the first zero byte
    readBlock("...nee");
    EXPECT_FALSE(keyword->evaluate(page));
    readBlock("dle..."); // a phrase split over two blocks is not found
    EXPECT_FALSE(keyword->evaluate(page));
    std::memset(buffer.readBuffer.data(), 'n', buffer.readBuffer.size());
    // The read length is capped at the buffer size; the buffer holds only 'n' bytes, so no match
    // can come from within it.
    buffer.readLength = buffer.readBuffer.size() + 100; // never beyond the buffer
    EXPECT_FALSE(keyword->evaluate(page));
}

TEST_F(EvaluateKeyword, CaseNegationAndNonHtml)
{
    page.setThreadBuffer(&buffer);
    readBlock("Some Phrase inside");
    page.setKind(LinkKind::Html);
    // The first field makes the match case-sensitive and the third negates it, requiring the
    // phrase to be absent.
    EXPECT_FALSE(makeCondition(FilterKind::Keyword, "1;some phrase;0")->evaluate(page));
    EXPECT_TRUE(makeCondition(FilterKind::Keyword, "1;Some Phrase;0")->evaluate(page));
    EXPECT_TRUE(makeCondition(FilterKind::Keyword, "0;some phrase;0")->evaluate(page));
    EXPECT_FALSE(makeCondition(FilterKind::Keyword, "0;some phrase;1")->evaluate(page));
    EXPECT_TRUE(makeCondition(FilterKind::Keyword, "0;absent;1")->evaluate(page));
    page.setKind(LinkKind::Binary);
    // A non-HTML record fails in either form, negated or not.
    EXPECT_FALSE(makeCondition(FilterKind::Keyword, "0;some phrase;0")->evaluate(page));
    EXPECT_FALSE(makeCondition(FilterKind::Keyword, "0;absent;1")->evaluate(page));
}

} // namespace
} // namespace vorrabine
