/*
 * Tests the web archive the crawl writes next to its copy. Every request and response is kept in
 * WARC records, with an index of the captures and, when asked for, a package that bundles both.
 * Small helpers build test bodies and read status lines, headers and index lines.
 * checkRecordFields and checkPairs apply the rules every record and every request/response pair
 * must keep. The tests cover plain and gzip-coded answers, identical payloads, 304 answers in an
 * update crawl, a partial copy finished by a ranged request, and the archive, index and package
 * names the settings produce.
 */
#include "tests/crawl/crawl_fixture.h"
#include "tests/support/compressed_body.h"
#include "tests/support/warc_reader.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <regex>
#include <set>

namespace vorrabine::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* LastModified = "Wed, 21 Oct 2015 07:28:00 GMT";
constexpr std::time_t LastModifiedTime = 1445412480;
constexpr std::string_view IdenticalProfile = "http://netpreserve.org/warc/1.1/revisit/identical-payload-digest";
constexpr std::string_view NotModifiedProfile = "http://netpreserve.org/warc/1.1/revisit/server-not-modified";

// Appends numbered lines until size is reached, then cuts to exactly size bytes. The numbers keep
// the lines from being identical, while the text still compresses well.
std::string text(std::size_t size, std::string_view line)
{
    std::string out;
    for (std::size_t i = 0; out.size() < size; ++i)
        out += std::string(line) + " " + std::to_string(i) + "\n";
    out.resize(size);
    return out;
}

// Sends body exactly as given (the test server would otherwise compress text itself).
void sendAsIs(httplib::Response& res, std::string body, const std::string& type)
{
    // The shared pointer keeps the bytes alive after the handler returns, because the provider is
    // called later. Giving the provider a fixed length sends the bytes exactly as they are.
    auto held = std::make_shared<std::string>(std::move(body));
    res.set_content_provider(held->size(), type.c_str(),
                             [held](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                 return sink.write(held->data() + offset, std::min(length, held->size() - offset));
                             });
}

// Deterministic bytes with no short repeat, so a range cut from the body can be checked against
// the same range of the copy.
std::string pattern(std::size_t size)
{
    std::string out(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        out[i] = static_cast<char>((i * 7 + i / 251) % 256);
    return out;
}

// Reads the number after the first space of a status line. For "HTTP/1.1 206 Partial Content" it
// gives 206, and it gives 0 when there is no space.
int statusOf(const std::string& head)
{
    const std::size_t space = head.find(' ');
    return space == std::string::npos ? 0 : std::atoi(head.c_str() + space + 1);
}

// The value of a header of an HTTP head ("" when absent), any letter case of its name.
std::string headerOf(const std::string& head, const std::string& name)
{
    // Only a lower-cased copy is searched. tolower keeps the length, so offsets found in the copy
    // index the original head, and the value comes back in its own letter case.
    std::string lowerHead = head;
    std::transform(lowerHead.begin(), lowerHead.end(), lowerHead.begin(), ::tolower);
    // The leading "\r\n" matches the name only at the start of a header line, never inside another
    // header's value. The status line always comes before it, so the first header can still be
    // found.
    std::string key = "\r\n" + name + ":";
    std::transform(key.begin(), key.end(), key.begin(), ::tolower);
    const std::size_t at = lowerHead.find(key);
    if (at == std::string::npos)
        return {};
    // Skips the spaces after the colon. The value runs to the end of its line.
    const std::size_t start = head.find_first_not_of(' ', at + key.size());
    return head.substr(start, head.find("\r\n", start) - start);
}

// Checks what every record must hold, whatever its type; the records by their ids.
std::map<std::string, const WarcRecordRead*> checkRecordFields(const WarcFileRead& read)
{
    // A version-4 UUID URN in angle brackets. The dates must carry microseconds and end in Z.
    static const std::regex recordId(
        R"(<urn:uuid:[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}>)");
    static const std::regex date(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z)");
    std::map<std::string, const WarcRecordRead*> byId;
    for (const WarcRecordRead& record : read.records) {
        SCOPED_TRACE(record.field("WARC-Type") + " " + record.field("WARC-Target-URI"));
        EXPECT_EQ(record.version, "WARC/1.1");
        EXPECT_TRUE(record.endsRight);
        EXPECT_TRUE(std::regex_match(record.field("WARC-Record-ID"), recordId)) << record.field("WARC-Record-ID");
        EXPECT_TRUE(std::regex_match(record.field("WARC-Date"), date)) << record.field("WARC-Date");
        // The block digest covers the whole block, HTTP head included. A response's payload
        // digest, checked below, covers only the body after the head.
        EXPECT_EQ(record.field("WARC-Block-Digest"), Sha1Base32Of(record.block));
        // emplace reports false when the id is already present, so a repeated record id fails
        // here.
        EXPECT_TRUE(byId.emplace(record.field("WARC-Record-ID"), &record).second) << "a record id twice";
        const std::string type = record.field("WARC-Type");
        if (type == "response") {
            EXPECT_EQ(record.field("Content-Type"), "application/http;msgtype=response");
            EXPECT_EQ(record.field("WARC-Payload-Digest"), Sha1Base32Of(SplitHttpMessage(record.block).body));
            EXPECT_EQ(record.field("WARC-IP-Address"), "127.0.0.1");
        } else if (type == "request") {
            EXPECT_EQ(record.field("Content-Type"), "application/http;msgtype=request");
            EXPECT_TRUE(record.block.starts_with("GET ")) << record.block;
        } else if (type == "revisit") {
            EXPECT_TRUE(record.has("WARC-Profile"));
            // A revisit holds the headers alone.
            EXPECT_EQ(SplitHttpMessage(record.block).body, "");
        } else {
            EXPECT_EQ(type, "warcinfo");
        }
    }
    // The pointers refer into read.records, so the map is valid only as long as read is.
    return byId;
}

// Every request is tied to its response and back.
void checkPairs(const WarcFileRead& read, const std::map<std::string, const WarcRecordRead*>& byId)
{
    for (const WarcRecordRead& record : read.records) {
        const std::string type = record.field("WARC-Type");
        if (type != "request" && type != "response" && type != "revisit")
            continue;
        SCOPED_TRACE(type + " " + record.field("WARC-Target-URI"));
        // Each request, response or revisit names its partner through WARC-Concurrent-To, and that
        // partner must exist in this file.
        const auto other = byId.find(record.field("WARC-Concurrent-To"));
        ASSERT_NE(other, byId.end());
        EXPECT_EQ(other->second->field("WARC-Concurrent-To"), record.field("WARC-Record-ID"));
        EXPECT_EQ(other->second->field("WARC-Target-URI"), record.field("WARC-Target-URI"));
        // The partner is a request exactly when this record is not one, so a response or revisit
        // pairs with a request and a request pairs with one of them.
        EXPECT_EQ(other->second->field("WARC-Type") == "request", type != "request");
    }
}

// One line of the CDXJ index: the lookup key, the timestamp, and, from its JSON part, the record's
// URL, byte offset, length and archive file name.
struct IndexLine {
    std::string key;
    std::string timestamp;
    std::string url;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    std::string filename;
};

// Finds "name": "value" with a regular expression. Offset and length are read the same way, so
// they must be written as quoted strings. A missing field gives "".
std::string jsonField(const std::string& json, const std::string& name)
{
    const std::regex field("\"" + name + "\": \"([^\"]*)\"");
    std::smatch match;
    return std::regex_search(json, match, field) ? match[1].str() : std::string();
}

// Each line is split at its first two spaces: key, timestamp, then the JSON rest. A last line with
// no newline is still read, because npos moves at to the end.
std::vector<IndexLine> readIndex(const fs::path& path)
{
    std::vector<IndexLine> lines;
    std::string all = readFile(path);
    std::size_t at = 0;
    while (at < all.size()) {
        const std::size_t end = all.find('\n', at);
        const std::string line = all.substr(at, end - at);
        at = end == std::string::npos ? all.size() : end + 1;
        const std::size_t first = line.find(' ');
        const std::size_t second = line.find(' ', first + 1);
        IndexLine entry;
        entry.key = line.substr(0, first);
        entry.timestamp = line.substr(first + 1, second - first - 1);
        const std::string json = line.substr(second + 1);
        entry.url = jsonField(json, "url");
        entry.offset = std::stoull(jsonField(json, "offset"));
        entry.length = std::stoull(jsonField(json, "length"));
        entry.filename = jsonField(json, "filename");
        lines.push_back(entry);
    }
    return lines;
}

class CrawlWebArchive : public CrawlFixture {
protected:
    // Every test of this fixture writes its archive as run.warc.gz in the save folder. The index
    // is then expected beside it as run.cdxj.
    void SetUp() override
    {
        CrawlFixture::SetUp();
        archive = saveDir.path() / "run.warc.gz";
        controller.settings().webArchivePath = archive.string();
    }

    // Serves body gzip-coded to a client that offers gzip, and remembers what was served.
    void serveGzip(const std::string& path, const std::string& body, const std::string& type = "text/html")
    {
        // served keeps the plain body, so both the decoded copy and the archived body can be
        // compared with it.
        served[path] = body;
        serveWith(path, [body, type](const httplib::Request& req, httplib::Response& res) {
            // A client that does not offer gzip gets the plain body, so the coding in the archive
            // shows what the crawl asked for.
            if (req.get_header_value("Accept-Encoding").find("gzip") == std::string::npos) {
                sendAsIs(res, body, type);
                return;
            }
            res.set_header("Content-Encoding", "gzip");
            sendAsIs(res, Gzip(body), type);
        });
    }

    // No coding, and a fixed Last-Modified, so a later crawl can make a conditional request.
    void servePlain(const std::string& path, const std::string& body, const std::string& type = "text/html")
    {
        served[path] = body;
        serveWith(path, [body, type](const httplib::Request&, httplib::Response& res) {
            res.set_header("Last-Modified", LastModified);
            sendAsIs(res, body, type);
        });
    }

    fs::path archive;
    std::map<std::string, std::string> served;
};

TEST_F(CrawlWebArchive, EveryExchangeIsKeptAsSentAndReceivedAndTheCopyIsUnchanged)
{
    // The links cover a gzip page, a large gzip page, a style sheet, a 404, a 302 and two text
    // files.
    const std::string page = "<html><body><a href=\"big.html\">big</a> <a href=\"s.css\">css</a> "
                             "<a href=\"gone.html\">gone</a> <a href=\"moved\">moved</a> "
                             "<a href=\"one.txt\">1</a> <a href=\"two.txt\">2</a></body></html>";
    serveGzip("/", page);
    serveGzip("/big.html", "<html><body><pre>" + text(300 * 1024, "a line of a long page") + "</pre></body></html>");
    servePlain("/s.css", "body { color: red }", "text/css");
    // one.txt and two.txt have the same bytes, so the second capture should be stored as an
    // identical-payload revisit of the first.
    servePlain("/one.txt", text(5000, "same bytes"), "text/plain");
    servePlain("/two.txt", text(5000, "same bytes"), "text/plain");
    serveWith("/gone.html", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content("not here", "text/plain");
    });
    serveWith("/moved",
              [this](const httplib::Request&, httplib::Response& res) { res.set_redirect(server.url("/s.css"), 302); });
    // Without this the text files might not be saved.
    controller.settings().setFlag(Settings::saveAllTypes, true);

    ASSERT_EQ(crawl("/"), CrawlOutcome::Complete) << log.dump();
    // The copy is the decoded body, as without the archive.
    EXPECT_EQ(saved("big.html"), served["/big.html"]);
    EXPECT_EQ(saved("s.css"), served["/s.css"]);

    const WarcFileRead read = ReadWarcFile(archive);
    ASSERT_FALSE(read.torn) << read.problem;
    ASSERT_GT(read.records.size(), 1u);
    // The warcinfo record comes first, naming the file and describing the crawl in its block.
    const WarcRecordRead& info = read.records.front();
    EXPECT_EQ(info.field("WARC-Type"), "warcinfo");
    EXPECT_EQ(info.field("WARC-Filename"), "run.warc.gz");
    EXPECT_NE(info.block.find("software: Vorrabine"), std::string::npos) << info.block;
    EXPECT_NE(info.block.find("root: " + server.url("/")), std::string::npos) << info.block;
    EXPECT_NE(info.block.find("format: WARC File Format 1.1"), std::string::npos) << info.block;

    const auto byId = checkRecordFields(read);
    checkPairs(read, byId);

    std::map<std::string, int> statusByPath;
    std::set<std::string> gzipped;
    const WarcRecordRead* identical = nullptr;
    for (const WarcRecordRead& record : read.records) {
        const std::string type = record.field("WARC-Type");
        if (type == "warcinfo")
            continue;
        const std::string uri = record.field("WARC-Target-URI");
        ASSERT_TRUE(uri.starts_with(server.url("/"))) << uri;
        const std::string path = uri.substr(server.url("/").size() - 1);
        if (type == "request") {
            // Bodies are asked for in the codings the program decodes itself.
            EXPECT_EQ(headerOf(record.block, "Accept-Encoding"), "gzip, deflate");
            continue;
        }
        if (type == "revisit") {
            EXPECT_EQ(record.field("WARC-Profile"), IdenticalProfile);
            identical = &record;
            statusByPath[path] = statusOf(record.block);
            continue;
        }
        if (type != "response")
            continue;
        SCOPED_TRACE(uri);
        const HttpMessageRead message = SplitHttpMessage(record.block);
        statusByPath[path] = statusOf(message.head);
        // Only 200 answers for paths this test served are compared. The 404 and the 302 are
        // checked by status alone.
        if (statusOf(message.head) != 200 || !served.contains(path))
            continue;
        if (headerOf(message.head, "Content-Encoding") == "gzip") {
            gzipped.insert(path);
            EXPECT_EQ(Inflate(message.body), served[path]);
        } else {
            EXPECT_EQ(message.body, served[path]);
        }
    }
    // Exactly the two paths served through serveGzip were archived coded, which shows the archive
    // keeps bodies as received while the copies hold them decoded.
    EXPECT_EQ(gzipped, (std::set<std::string>{"/", "/big.html"}));
    EXPECT_EQ(statusByPath["/gone.html"], 404);
    EXPECT_EQ(statusByPath["/moved"], 302);
    EXPECT_EQ(statusByPath["/s.css"], 200);
    // identical ends up as the last revisit seen. Only the repeat of one.txt and two.txt is
    // expected to be one.
    ASSERT_NE(identical, nullptr);
    const auto original = byId.find(identical->field("WARC-Refers-To"));
    ASSERT_NE(original, byId.end());
    // The revisit carries the payload digest of the record it refers to, while its own target URI
    // differs from that record's.
    EXPECT_EQ(original->second->field("WARC-Payload-Digest"), identical->field("WARC-Payload-Digest"));
    EXPECT_EQ(original->second->field("WARC-Target-URI"), identical->field("WARC-Refers-To-Target-URI"));
    EXPECT_NE(original->second->field("WARC-Target-URI"), identical->field("WARC-Target-URI"));

    // The index: one line per response and revisit, sorted, each pointing at its record.
    const std::vector<IndexLine> index = readIndex(saveDir.path() / "run.cdxj");
    const auto captures = std::count_if(read.records.begin(), read.records.end(), [](const WarcRecordRead& r) {
        return r.field("WARC-Type") == "response" || r.field("WARC-Type") == "revisit";
    });
    // Requests get no index line; only responses and revisits are indexed.
    EXPECT_EQ(static_cast<long>(index.size()), captures);
    std::string previous;
    for (const IndexLine& line : index) {
        SCOPED_TRACE(line.url);
        const std::string sortKey = line.key + " " + line.timestamp;
        // Lines must be in ascending order of key and timestamp, compared as strings.
        EXPECT_LE(previous, sortKey);
        previous = sortKey;
        EXPECT_TRUE(line.key.starts_with("127.0.0.1:")) << line.key;
        EXPECT_EQ(line.filename, "run.warc.gz");
        // Reading the archive at the line's offset must give a whole record whose length and URI
        // match the line.
        const std::optional<WarcRecordRead> record = ReadWarcRecordAt(archive, line.offset);
        ASSERT_TRUE(record.has_value());
        EXPECT_EQ(record->length, line.length);
        EXPECT_EQ(record->field("WARC-Target-URI"), line.url);
        EXPECT_NE(record->field("WARC-Type"), "request");
    }
}

TEST_F(CrawlWebArchive, AnUpdateCrawlKeepsEachNotModifiedAnswerAsARevisit)
{
    // The handlers read this flag by reference. It is set after the first crawl, so only the
    // update gets 304 answers.
    bool answerNotModified = false;
    const std::vector<std::pair<std::string, std::string>> pages = {
        {"/", "<html><body><a href=\"a.html\">a</a> <a href=\"b.css\">b</a></body></html>"},
        {"/a.html", "<html><body>a</body></html>"},
        {"/b.css", "body { color: blue }"},
    };
    for (const auto& [path, body] : pages)
        serveWith(path, [&answerNotModified, body = body](const httplib::Request& req, httplib::Response& res) {
            res.set_header("Last-Modified", LastModified);
            // Answers 304 only to a conditional request, and only once the test asks for it.
            if (answerNotModified && req.has_header("If-Modified-Since"))
                res.status = 304;
            else
                sendAsIs(res, body, "text/html");
        });
    ASSERT_EQ(crawl("/"), CrawlOutcome::Complete) << log.dump();

    // The update writes its own archive, update.warc.gz. Its revisits must point back at the first
    // crawl's captures in run.warc.gz.
    answerNotModified = true;
    const fs::path second = saveDir.path() / "update.warc.gz";
    CrawlController again;
    UseTestSettings(again.settings(), saveDir.str());
    again.settings().webArchivePath = second.string();
    ASSERT_EQ(RunCrawl(again, server.url("/"), CrawlTimeout), CrawlOutcome::Complete) << log.dump();

    // The first crawl's captures, which the revisits refer to through its index.
    std::map<std::string, const WarcRecordRead*> firstCaptures;
    // Only response records of the first archive are kept, keyed by URI, to be matched against the
    // update's revisits.
    const WarcFileRead first = ReadWarcFile(archive);
    ASSERT_FALSE(first.torn) << first.problem;
    for (const WarcRecordRead& record : first.records)
        if (record.field("WARC-Type") == "response")
            firstCaptures[record.field("WARC-Target-URI")] = &record;

    const WarcFileRead read = ReadWarcFile(second);
    ASSERT_FALSE(read.torn) << read.problem;
    const auto byId = checkRecordFields(read);
    checkPairs(read, byId);
    std::set<std::string> revisited;
    for (const WarcRecordRead& record : read.records) {
        const std::string type = record.field("WARC-Type");
        if (type == "response") {
            // A 304 must be kept as a revisit, never as a response.
            EXPECT_NE(statusOf(record.block), 304) << record.field("WARC-Target-URI");
        } else if (type == "revisit") {
            const std::string uri = record.field("WARC-Target-URI");
            EXPECT_EQ(record.field("WARC-Profile"), NotModifiedProfile);
            EXPECT_EQ(statusOf(record.block), 304);
            revisited.insert(uri);
            const auto capture = firstCaptures.find(uri);
            ASSERT_NE(capture, firstCaptures.end()) << uri;
            EXPECT_EQ(record.field("WARC-Refers-To-Target-URI"), uri);
            // For a date such as "2015-10-21T07:28:00.123456Z", substr(0, 19) gives
            // "2015-10-21T07:28:00", and adding "Z" gives the expected Refers-To-Date.
            EXPECT_EQ(record.field("WARC-Refers-To-Date"), capture->second->field("WARC-Date").substr(0, 19) + "Z")
                << "the earlier capture's time, to the second as its index keeps it";
            // A 304 carries no body, so the revisit takes its payload digest from the earlier
            // capture.
            EXPECT_EQ(record.field("WARC-Payload-Digest"), capture->second->field("WARC-Payload-Digest")) << uri;
        }
    }
    // All three pages came back 304, so each gets a revisit.
    EXPECT_EQ(revisited, (std::set<std::string>{server.url("/"), server.url("/a.html"), server.url("/b.css")}));
    // The update's index is named after its archive: update.warc.gz gives update.cdxj.
    EXPECT_TRUE(fs::exists(saveDir.path() / "update.cdxj"));
}

// A partial copy is completed with a ranged request: its 206 answer is kept as received,
// and the first answer, left once the rest was asked for, is marked cut short.
TEST_F(CrawlWebArchive, TheRangedRestOfAPartialCopyIsKeptAsReceived)
{
    // The copy holds the first 400000 of 1048576 bytes, so the rest is 648576 bytes.
    constexpr std::size_t Size = std::size_t{1024} * 1024;
    constexpr std::size_t Held = 400000;
    const std::string body = pattern(Size);
    serve("/", "<html><body><img src=\"big.bin\"></body></html>");
    serveWith("/big.bin", [&body](const httplib::Request&, httplib::Response& res) {
        res.set_header("Last-Modified", LastModified);
        res.set_content(body, "application/x-data");
    });
    // A partial copy of the body is written before the crawl, in the place the crawl saves to.
    writeFile(savedPath("big.bin"), body.substr(0, Held));
    // The partial copy is given the time LastModifiedTime before the crawl starts.
    fs::last_write_time(savedPath("big.bin"),
                        std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(LastModifiedTime)));
    ASSERT_EQ(crawl("/"), CrawlOutcome::Complete) << log.dump();
    ASSERT_TRUE(saved("big.bin") == body);

    const WarcFileRead read = ReadWarcFile(archive);
    ASSERT_FALSE(read.torn) << read.problem;
    checkPairs(read, checkRecordFields(read));
    std::vector<int> statuses;
    for (const WarcRecordRead& record : read.records) {
        // Only responses for big.bin count. There may be a full first answer and the ranged one.
        if (record.field("WARC-Target-URI") != server.url("/big.bin") || record.field("WARC-Type") != "response")
            continue;
        const HttpMessageRead message = SplitHttpMessage(record.block);
        statuses.push_back(statusOf(message.head));
        if (statuses.back() == 206) {
            // With Held 400000 and Size 1048576, the header must read "bytes
            // 400000-1048575/1048576".
            EXPECT_EQ(headerOf(message.head, "Content-Range"),
                      "bytes " + std::to_string(Held) + "-" + std::to_string(Size - 1) + "/" + std::to_string(Size));
            EXPECT_TRUE(message.body == body.substr(Held)) << message.body.size() << " bytes";
            EXPECT_EQ(record.field("WARC-Truncated"), "");
        } else {
            // The first answer is left once the rest has been asked for by range, so its record is
            // marked cut short. Its body must be a prefix of the full body.
            EXPECT_EQ(record.field("WARC-Truncated"), "disconnect");
            EXPECT_TRUE(body.starts_with(message.body));
        }
    }
    // At least one response for big.bin must be a 206.
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), 206), statuses.end()) << ::testing::PrintToString(statuses);
}

TEST_F(CrawlWebArchive, TheSettingsWriteOneArchivePerCrawlNamedAfterTheHostAndItsPackage)
{
    // With no path given, the archive is named from the settings: the host, a 14-digit stamp and
    // ".warc.gz".
    controller.settings().webArchivePath.clear();
    controller.settings().webArchive = true;
    controller.settings().webArchivePackage = true;
    servePlain("/", "<html><head><title>Home page</title></head><body>home</body></html>");
    ASSERT_EQ(crawl("/"), CrawlOutcome::Complete) << log.dump();

    std::vector<fs::path> archives;
    for (const auto& entry : fs::directory_iterator(saveDir.path()))
        if (entry.path().string().ends_with(".warc.gz"))
            archives.push_back(entry.path());
    ASSERT_EQ(archives.size(), 1u);
    EXPECT_TRUE(std::regex_match(archives[0].filename().string(), std::regex(R"(127\.0\.0\.1-\d{14}\.warc\.gz)")))
        << archives[0];
    const WarcFileRead read = ReadWarcFile(archives[0]);
    EXPECT_FALSE(read.torn) << read.problem;
    // Five records: the warcinfo plus a request and a response each for robots.txt and for the
    // page.
    EXPECT_EQ(read.records.size(), 1u + 2u * 2u) << "warcinfo, robots.txt and the page";
    fs::path index = archives[0];
    index.replace_extension().replace_extension(".cdxj");
    ASSERT_TRUE(fs::exists(index)) << index;

    // The package sits beside the index under the same stem, with the extension ".wacz".
    fs::path package = index;
    package.replace_extension(".wacz");
    // The package must hold exactly four entries: the archive, the index, the page list and the
    // manifest.
    const auto entries = ReadStoredZip(package);
    ASSERT_TRUE(entries.has_value()) << package;
    const std::string archiveEntry = "archive/" + archives[0].filename().string();
    std::set<std::string> names;
    for (const auto& [name, data] : *entries)
        names.insert(name);
    EXPECT_EQ(names,
              (std::set<std::string>{archiveEntry, "indexes/index.cdxj", "pages/pages.jsonl", "datapackage.json"}));
    // The archive and index inside the package are byte-for-byte the files written beside it.
    EXPECT_TRUE(entries->at(archiveEntry) == readFile(archives[0]));
    EXPECT_EQ(entries->at("indexes/index.cdxj"), readFile(index));
    const std::string& pages = entries->at("pages/pages.jsonl");
    EXPECT_TRUE(pages.starts_with("{\"format\": \"json-pages-1.0\"")) << pages;
    EXPECT_NE(pages.find("\"url\": \"" + server.url("/") + "\""), std::string::npos) << pages;
    EXPECT_NE(pages.find("\"title\": \"Home page\""), std::string::npos) << pages;
    const std::string& manifest = entries->at("datapackage.json");
    EXPECT_NE(manifest.find("\"wacz_version\": \"1.1.1\""), std::string::npos) << manifest;
    // The manifest lists every other entry with its SHA-256 in hex and its size in bytes. It does
    // not list itself.
    for (const auto& [name, data] : *entries)
        if (name != "datapackage.json") {
            EXPECT_NE(manifest.find("\"path\": \"" + name + "\", \"hash\": \"" + Sha256HexOf(data)
                                    + "\", \"bytes\": " + std::to_string(data.size())),
                      std::string::npos)
                << name << "\n"
                << manifest;
        }
}

} // namespace
} // namespace vorrabine::test
