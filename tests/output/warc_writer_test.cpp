/*
 * Tests the archive writer end to end. Exchanges go through a capture in the order the HTTP layer
 * uses, then the writer is finished and each gzip WARC file is read back with a test reader. The
 * reads check record types, both digests, truncation marks, bodies, and roll-over into numbered
 * files that each open with a warcinfo record. A file cut short on disk must still give every
 * whole record before the cut. The remaining tests cover CDXJ sort keys, line escaping and order,
 * reading back indexes with foreign or damaged lines, and the base32 SHA-1 digest.
 */
#include "output/cdxj_index.h"
#include "output/cdxj_reader.h"
#include "output/sha1_digest.h"
#include "output/warc_writer.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/warc_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace vorrabine::test {
namespace {

namespace fs = std::filesystem;

// Builds a deterministic pseudo-random body from a linear congruential generator. The same seed
// always gives the same bytes, which is what lets the check at the end rebuild the expected body
// from the seed in a record's URL.
std::string body(std::size_t size, char seed)
{
    // Bytes that do not compress, so that sizes are predictable.
    std::string out(size, '\0');
    // The seed is widened through unsigned char so that negative chars do not sign-extend, and
    // each distinct seed starts a distinct sequence.
    unsigned state = static_cast<unsigned char>(seed) + 1u;
    for (char& c : out) {
        state = state * 1103515245u + 12345u;
        // Takes bits 16 and up of the state, because the low bits of a power-of-two LCG cycle with
        // short periods.
        c = static_cast<char>(state >> 16);
    }
    return out;
}

// One exchange handed to a capture as the HTTP layer hands it over.
void exchange(ExchangeCapture& capture, const std::string& url, const std::string& payload, bool complete = true)
{
    // The calls come in a fixed order: begin, request, response headers with the peer address,
    // body pieces, then end.
    capture.begin(url);
    capture.requestSent("GET / HTTP/1.1\r\nHost: example.com\r\n\r\n");
    capture.responseHeaders("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                                + std::to_string(payload.size()) + "\r\n\r\n",
                            "192.0.2.1");
    // In pieces, as a network delivers a body.
    for (std::size_t at = 0; at < payload.size(); at += 4000)
        capture.responseBody(std::string_view(payload).substr(at, 4000));
    // With complete false the exchange is reported as cut short, which the roll-over test expects
    // to see as WARC-Truncated "disconnect".
    capture.end(complete);
}

WarcCrawlInfo info()
{
    // Crawl details handed to the writer for its warcinfo records; every test uses the same
    // values.
    return WarcCrawlInfo{"Vorrabine test", "http://example.com/", "obey (standard reading)", "agent"};
}

TEST(WarcWriter, RollsOverToNumberedFilesEachOpeningWithItsOwnInfoRecord)
{
    TempDir dir;
    LogCapture log;
    const fs::path path = dir.path() / "site.warc.gz";
    // Someone else's file (or a torn one of an earlier run) is never appended to.
    std::ofstream(path) << "not ours";
    // A 64 KiB limit against six 40 KiB bodies: a second body never fits beside a first, so files
    // must roll over.
    constexpr std::uint64_t RollOver = std::uint64_t{64} * 1024;
    // The third argument is the roll-over limit. The file written to path beforehand must come
    // through unchanged, so the writer writes its records to numbered names next to it.
    auto writer = WarcWriter::open(path.string(), info(), RollOver);
    ASSERT_TRUE(writer);
    {
        // The capture lives in its own block, so it is destroyed before finish() is called.
        auto capture = writer->newCapture();
        for (int i = 0; i < 6; ++i)
            exchange(*capture, "http://example.com/" + std::to_string(i), body(40 * 1024, static_cast<char>(i)));
        // A body cut short is kept as far as it came, and said to be so.
        exchange(*capture, "http://example.com/cut", body(3000, 'c'), false);
    }
    ASSERT_TRUE(writer->finish());
    EXPECT_EQ(readFile(path), "not ours");

    const std::vector<std::string> files = writer->files();
    // 240 KiB of bodies over a 64 KiB limit cannot fit in fewer than three files.
    ASSERT_GE(files.size(), 3u);
    EXPECT_EQ(fs::path(files[0]).filename(), "site-00001.warc.gz");
    EXPECT_EQ(fs::path(files[1]).filename(), "site-00002.warc.gz");
    // One index serves all the files. It sits in the same folder and takes the first numbered
    // file's name with a .cdxj ending.
    EXPECT_EQ(writer->indexPath(), (dir.path() / "site-00001.cdxj").string());
    int responses = 0;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const WarcFileRead read = ReadWarcFile(file);
        // torn means the reader met the end of the file inside a record; problem says where.
        ASSERT_FALSE(read.torn) << read.problem;
        ASSERT_FALSE(read.records.empty());
        EXPECT_EQ(read.records[0].field("WARC-Type"), "warcinfo");
        // Each file's warcinfo names that file itself, not the path given to open.
        EXPECT_EQ(read.records[0].field("WARC-Filename"), fs::path(file).filename().string());
        // Only a single record larger than the limit makes a file pass it.
        EXPECT_LE(fs::file_size(file), RollOver + 41 * 1024);
        for (const WarcRecordRead& record : read.records) {
            if (record.field("WARC-Type") != "response")
                continue;
            ++responses;
            // Splits the HTTP message, so the payload digest can be checked over the body alone
            // and the block digest over the whole message.
            const HttpMessageRead message = SplitHttpMessage(record.block);
            EXPECT_EQ(record.field("WARC-Payload-Digest"), Sha1Base32Of(message.body));
            EXPECT_EQ(record.field("WARC-Block-Digest"), Sha1Base32Of(record.block));
            EXPECT_EQ(record.field("WARC-IP-Address"), "192.0.2.1");
            const bool cut = record.field("WARC-Target-URI") == "http://example.com/cut";
            EXPECT_EQ(record.field("WARC-Truncated"), cut ? "disconnect" : "");
            // These bodies are stored, not compressed: each piece in blocks of its own.
            const std::string number =
                record.field("WARC-Target-URI").substr(std::string("http://example.com/").size());
            // For the cut exchange the conditional never evaluates stoi, so its non-numeric tail
            // "cut" is never parsed.
            EXPECT_EQ(message.body, cut ? body(3000, 'c') : body(40 * 1024, static_cast<char>(std::stoi(number))));
        }
    }
    // Six whole exchanges plus the cut one, counted across all files, so roll-over neither drops
    // nor repeats a response.
    EXPECT_EQ(responses, 7);
}

TEST(WarcWriter, RecordsBeforeATornEndStillReadBack)
{
    TempDir dir;
    const fs::path path = dir.path() / "torn.warc.gz";
    // No roll-over limit is given here, and all three exchanges are expected in this one file.
    auto writer = WarcWriter::open(path.string(), info());
    ASSERT_TRUE(writer);
    {
        auto capture = writer->newCapture();
        for (int i = 0; i < 3; ++i)
            exchange(*capture, "http://example.com/" + std::to_string(i), body(20000, static_cast<char>(i)));
    }
    ASSERT_TRUE(writer->finish());
    const WarcFileRead whole = ReadWarcFile(path);
    ASSERT_FALSE(whole.torn) << whole.problem;
    // Seven records: the warcinfo record plus six for the three exchanges.
    ASSERT_EQ(whole.records.size(), 7u);

    // A writer killed in the middle of its last record.
    const std::uint64_t cutAt = whole.records.back().offset + whole.records.back().length / 2;
    fs::resize_file(path, cutAt);
    const WarcFileRead torn = ReadWarcFile(path);
    EXPECT_TRUE(torn.torn);
    // Every record but the torn last one must come back, with blocks equal to those of the whole
    // file.
    ASSERT_EQ(torn.records.size(), 6u);
    for (std::size_t i = 0; i < torn.records.size(); ++i)
        EXPECT_EQ(torn.records[i].block, whole.records[i].block);
}

TEST(WarcWriter, AFolderThatCannotBeWrittenGivesNoWriterAndSaysWhy)
{
    TempDir dir;
    LogCapture log;
    // The folder "missing" does not exist, so open fails and returns an empty writer instead of
    // creating the folder.
    EXPECT_FALSE(WarcWriter::open((dir.path() / "missing" / "a.warc.gz").string(), info()));
    // The whole log is printed on failure to show what was said instead.
    EXPECT_NE(log.dump().find("Cannot create the web archive"), std::string::npos) << log.dump();
}

TEST(CdxjIndex, SortKeysFollowTheSurtForm)
{
    // Each pair is a URL and its expected key. The cases cover reversed lowercase host labels, a
    // dropped leading "www", a dropped default port (443 for https) and a kept other port. They
    // also cover dropped user info and fragment, sorted query arguments, a lowercased path, an
    // added "/" for an empty path, and IP hosts left unreversed.
    const std::pair<const char*, const char*> cases[] = {
        {"http://www.Example.com:8080/A/b?z=1&a=2#top", "com,example:8080)/a/b?a=2&z=1"},
        {"https://example.com:443/", "com,example)/"},
        {"http://example.com", "com,example)/"},
        {"http://127.0.0.1:5000/x.css", "127.0.0.1:5000)/x.css"},
        {"http://user:pw@sub.example.org/p", "org,example,sub)/p"},
        {"http://[::1]:8080/", "[::1]:8080)/"},
    };
    for (const auto& [url, key] : cases)
        EXPECT_EQ(SurtKey(url), key) << url;
}

TEST(CdxjIndex, LinesEscapeTheirTextsAndSortByKeyThenTime)
{
    TempDir dir;
    const fs::path path = dir.path() / "i.cdxj";
    // Fields run URL, timestamp, mime, status, digest, length, offset, filename. The entries are
    // given out of order on purpose.
    std::vector<CdxjEntry> entries = {
        {"http://b.example/", "20260101000000", "text/html", 200, "sha1:X", 10, 0, "f.warc.gz"},
        {"http://a.example/\"q\"", "20260101000001", "text/html", 200, "sha1:Y", 11, 10, "f.warc.gz"},
        {"http://a.example/\"q\"", "20260101000000", "warc/revisit", 304, "", 12, 21, "f.warc.gz"},
    };
    // The expected text is sorted by key, then by timestamp within a key, so the revisit at
    // ...000000 precedes the ...000001 capture. The entry with an empty digest writes no "digest"
    // field, numbers are written as JSON strings, and quotes in the URL are escaped in the JSON
    // but stay raw in the key.
    ASSERT_TRUE(WriteCdxjIndex(path.string(), entries));
    EXPECT_EQ(
        readFile(path),
        "example,a)/\"q\" 20260101000000 {\"url\": \"http://a.example/\\\"q\\\"\", \"mime\": \"warc/revisit\", "
        "\"status\": \"304\", \"length\": \"12\", \"offset\": \"21\", \"filename\": \"f.warc.gz\"}\n"
        "example,a)/\"q\" 20260101000001 {\"url\": \"http://a.example/\\\"q\\\"\", \"mime\": \"text/html\", "
        "\"status\": \"200\", \"digest\": \"sha1:Y\", \"length\": \"11\", \"offset\": \"10\", \"filename\": "
        "\"f.warc.gz\"}\n"
        "example,b)/ 20260101000000 {\"url\": \"http://b.example/\", \"mime\": \"text/html\", \"status\": \"200\", "
        "\"digest\": \"sha1:X\", \"length\": \"10\", \"offset\": \"0\", \"filename\": \"f.warc.gz\"}\n");
}

// An earlier crawl's index is read back for its whole captures: an index this program
// wrote, and lines as other tools write them; anything else on a line passes it over.
TEST(CdxjIndex, TheWholeCapturesOfAnIndexAreReadBackAndDamagedLinesPassedOver)
{
    // Of these three, only the status-200 capture comes back; the revisit and the 404 are passed
    // over.
    const std::vector<CdxjEntry> written = {
        {"http://a.example/\"q\"", "20260101000001", "text/html", 200, "sha1:Y", 11, 10, "f.warc.gz"},
        {"http://a.example/\"q\"", "20260101000002", "warc/revisit", 304, "", 12, 21, "f.warc.gz"},
        {"http://b.example/gone", "20260101000003", "text/html", 404, "sha1:Z", 12, 33, "f.warc.gz"},
    };
    std::string text;
    for (const CdxjEntry& entry : written)
        text += CdxjLine(entry) + "\n";
    // As another tool writes it: escapes, a bare status, a digest without its algorithm.
    const std::string fromATool =
        R"(org,tool)/ 20250505050505 {"url": "http://tool.org/\u00e9\/x\ud83d\ude00", "status": 200, )"
        R"("digest": "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567", "mime": "text/html"})";
    // Each rejected line fails in its own way: a 13-digit timestamp, a status that is an object,
    // JSON cut off, a lone high surrogate followed by trailing text, no fields at all. The last
    // line, ending in CR, is accepted.
    const std::vector<std::string> others = {
        fromATool,
        "org,tool)/a 2025050505050 {\"url\": \"http://tool.org/short-stamp\", \"status\": \"200\"}",
        "org,tool)/b 20250505050505 {\"url\": \"http://tool.org/nested\", \"status\": {\"x\": 1}}",
        "org,tool)/c 20250505050505 {\"url\": \"http://tool.org/cut",
        "org,tool)/d 20250505050505 {\"url\": \"http://tool.org/lone\\ud800\", \"status\": \"200\"} trailing",
        "no fields at all",
        "org,tool)/e 20250505050505 {\"url\": \"http://tool.org/e\", \"status\": \"200\"}\r",
    };
    for (const std::string& line : others)
        text += line + "\n";

    const std::vector<IndexedCapture> read = ReadCdxjCaptures(text);
    // Three captures: the one status-200 line of ours, the foreign line, and the CR-ended line.
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].url, "http://a.example/\"q\"");
    EXPECT_EQ(read[0].timestamp, "20260101000001");
    EXPECT_EQ(read[0].digest, "sha1:Y");
    EXPECT_EQ(read[1].url, "http://tool.org/\xC3\xA9/x\xF0\x9F\x98\x80");
    EXPECT_EQ(read[1].digest, "sha1:ABCDEFGHIJKLMNOPQRSTUVWXYZ234567") << "a digest without its algorithm is SHA-1";
    EXPECT_EQ(read[2].url, "http://tool.org/e") << "a line may end in CR LF";

    // Only a 14-digit timestamp converts to a WARC date; 13 digits or a non-digit give an empty
    // string.
    EXPECT_EQ(WarcDateOfTimestamp("20261217153000"), "2026-12-17T15:30:00Z");
    EXPECT_EQ(WarcDateOfTimestamp("2026121715300"), "");
    EXPECT_EQ(WarcDateOfTimestamp("2026121715300x"), "");
}

TEST(Sha1Digest, GivesTheBase32FormArchiveToolsUse)
{
    // RFC 4648's test vectors, then SHA-1 of "abc" (a9993e36...) in base32.
    const std::pair<const char*, const char*> base32[] = {
        {"", ""},
        {"f", "MY======"},
        {"fo", "MZXQ===="},
        {"foobar", "MZXW6YTBOI======"},
    };
    for (const auto& [bytes, text] : base32)
        EXPECT_EQ(Base32(bytes), text);
    // add() feeds bytes in pieces. current() reads the digest so far without ending it, and
    // finish() gives the "sha1:" text of everything added.
    Sha1Digest digest;
    digest.add("a");
    // The digest so far leaves the running one going on.
    EXPECT_EQ(digest.current(), Sha1Base32Of("a"));
    digest.add("bc");
    // 20 digest bytes are 160 bits, exactly 32 base32 characters, so there is no padding.
    EXPECT_EQ(digest.finish(), "sha1:VGMT4NSHA2AWVOR6EVYXQUGCNSONBWE5");
    // A second finish() equals the digest of nothing, so finish() starts the running digest over.
    EXPECT_EQ(digest.finish(), Sha1Base32Of(""));
}

} // namespace
} // namespace vorrabine::test
