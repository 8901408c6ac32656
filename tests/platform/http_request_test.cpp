/*
 * Exercises HttpRequest against one local test server whose routes each model a server behaviour:
 * plain answers, error statuses, ranged and unranged large bodies, a 416 for any Range, a
 * redirect, stalls, a proxy path and oversized headers. Every handler records its path, client
 * port and headers in Seen before answering. The tests assert on that record as well as on the
 * client's results. Each test builds a session from options(), opens a connection through connect,
 * then opens, sends and reads requests, draining bodies with readAll. TearDown sets m_released
 * before stopping the server so that stalled handlers return.
 */
#include "platform/http_connection.h"
#include "platform/http_request.h"
#include "platform/internet_session.h"

#include "tests/support/test_server.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace vorrabine {
namespace {

using namespace std::chrono_literals;

// The buffer size readAll uses. ReadsALargeBodyInBlocksByteForByte expects the largest single read
// to be exactly this size.
constexpr std::size_t Block = 4096;

// A fixed-seed linear congruential sequence, keeping bits 16 to 23 of each state. Every run gets
// the same body, and neighbouring bytes differ, so a read from the wrong offset shows as a
// mismatch.
std::string patternBody(std::size_t size)
{
    std::string body(size, '\0');
    std::uint32_t state = 12345;
    for (auto& c : body) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 16);
    }
    return body;
}

// Everything the test server saw, for the assertions.
struct Seen {
    std::mutex lock;
    std::vector<std::string> paths;
    // The client's port for each request, which tells whether several requests shared one socket.
    std::vector<int> remotePorts;
    std::vector<httplib::Headers> headers;

    void note(const httplib::Request& request)
    {
        std::lock_guard guard(lock);
        paths.push_back(request.path);
        remotePorts.push_back(request.remote_port);
        headers.push_back(request.headers);
    }
    std::size_t count()
    {
        std::lock_guard guard(lock);
        return paths.size();
    }
};

class HttpRequestTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A proxy set for the machine must not take the requests to the local server.
        ::setenv("no_proxy", "127.0.0.1,localhost", 1);
        auto& s = m_server.server();
        s.Get("/text", [this](const httplib::Request& q, httplib::Response& r) {
            m_seen.note(q);
            r.set_content("hello", "text/plain");
        });
        s.Get("/missing", [this](const httplib::Request& q, httplib::Response& r) {
            m_seen.note(q);
            r.status = 404;
            r.set_content("not here", "text/html");
        });
        s.Get("/unchanged", [this](const httplib::Request& q, httplib::Response& r) {
            m_seen.note(q);
            r.status = 304;
        });
        s.Get("/big", [this](const httplib::Request& q, httplib::Response& r) {
            m_seen.note(q);
            r.set_content(m_big, "application/octet-stream"); // honours Range: 206
        });
        s.Get("/big-no-ranges", [this](const httplib::Request& q, httplib::Response& r) {
            m_seen.note(q);
            r.status = 200; // chunked and 200: the Range header is ignored
            // Pushes the whole body in 10000-byte pieces within one provider call, whatever pace
            // the reader keeps.
            r.set_chunked_content_provider("application/octet-stream", [this](std::size_t, httplib::DataSink& sink) {
                for (std::size_t at = 0; at < m_big.size(); at += 10000)
                    sink.write(m_big.data() + at, std::min<std::size_t>(10000, m_big.size() - at));
                sink.done();
                return true;
            });
        });
        // Answers any request carrying Range with 416 and the body's total in Content-Range.
        // Otherwise it sends the full body chunked with 200.
        s.Get("/strict-end", [this](const httplib::Request& q, httplib::Response& r) {
            m_seen.note(q);
            if (q.has_header("Range")) {
                r.status = 416;
                r.set_header("Content-Range", "bytes */" + std::to_string(m_big.size()));
                return;
            }
            r.status = 200;
            r.set_chunked_content_provider("application/octet-stream", [this](std::size_t, httplib::DataSink& sink) {
                sink.write(m_big.data(), m_big.size());
                sink.done();
                return true;
            });
        });
        // Redirects to /text; the client must hand back the 302 as it came.
        s.Get("/moved", [this](const httplib::Request& q, httplib::Response& r) {
            m_seen.note(q);
            r.status = 302;
            r.set_header("Location", "/text");
        });
        // Mixes a CRLF ending, a bare LF, an empty line and a last line with no terminator, for
        // readLine.
        s.Get("/lines", [this](const httplib::Request& q, httplib::Response& r) {
            m_seen.note(q);
            r.set_content("User-agent: *\r\nDisallow: /private\n\nlast", "text/plain");
        });
        // Holds the response until release or about 5 s, well past the 1 s stall timeout in
        // options().
        s.Get("/stall-headers", [this](const httplib::Request& q, httplib::Response& r) {
            m_seen.note(q);
            waitForRelease();
            r.set_content("late", "text/plain");
        });
        s.Get("/stall-body", [this](const httplib::Request& q, httplib::Response& r) {
            m_seen.note(q);
            // The first call writes the ten bytes of "first part". The next call waits for release
            // before ending, so the body stalls after its first part.
            r.set_chunked_content_provider("text/plain", [this](std::size_t offset, httplib::DataSink& sink) {
                if (offset == 0)
                    return sink.write("first part", 10);
                waitForRelease();
                sink.done();
                return true;
            });
        });
        // Matches the absolute-form target that a client sends only when it goes through a proxy.
        s.Get(R"(http://proxied\.invalid/.*)", [this](const httplib::Request& q, httplib::Response& r) {
            m_seen.note(q);
            r.set_content("via proxy", "text/plain");
        });
        s.Get("/huge-headers", [this](const httplib::Request& q, httplib::Response& r) {
            m_seen.note(q);
            // 400 headers of 1000 bytes each, about 400 KB in all, which the client refuses as
            // InvalidServerResponse.
            for (int i = 0; i < 400; ++i)
                r.set_header("X-Filler-" + std::to_string(i), std::string(1000, 'f'));
            r.set_content("x", "text/plain");
        });
        m_server.start();
    }

    void TearDown() override
    {
        // Set before stop, so handlers waiting in waitForRelease return at once and the server can
        // shut down.
        m_released = true;
        m_server.stop();
    }

    // Polls every 50 ms for at most 100 rounds, about 5 s, so a handler cannot wait forever.
    void waitForRelease()
    {
        for (int i = 0; i < 100 && !m_released; ++i)
            std::this_thread::sleep_for(50ms);
    }

    static SessionOptions options()
    {
        SessionOptions o;
        o.agent = "Vorrabine-Test/1.0";
        // One second is short enough that the stalled routes trip it long before they are
        // released.
        o.stallTimeout = 1s;
        o.connectTimeout = 5s;
        return o;
    }

    // Records a test failure without aborting when openConnection reports an error, and returns
    // whatever connection came back, which may be null.
    std::unique_ptr<HttpConnection> connect(const InternetSession& session)
    {
        auto result = session.openConnection("127.0.0.1", static_cast<std::uint16_t>(m_server.port()), false);
        EXPECT_FALSE(result.error) << result.error.text;
        return std::move(result.connection);
    }

    // Reads until a zero-byte read. A failed read is flagged as a failure and also ends the loop.
    // When largestRead is given, it keeps the largest single read seen.
    static std::string readAll(HttpRequest& request, std::size_t* largestRead = nullptr)
    {
        std::string body;
        char buffer[Block];
        for (;;) {
            const auto got = request.read(buffer, sizeof buffer);
            EXPECT_TRUE(got.has_value()) << request.lastError().text;
            if (!got || *got == 0)
                break;
            if (largestRead)
                *largestRead = std::max(*largestRead, *got);
            body.append(buffer, *got);
        }
        return body;
    }

    test::TestServer m_server;
    Seen m_seen;
    std::atomic<bool> m_released{false};
    // 100 KB, so the body spans many 4096-byte reads and leaves room for offsets such as 70000.
    const std::string m_big = patternBody(100 * 1024);
};

TEST_F(HttpRequestTest, ReportsStatusHeadersAndBody)
{
    InternetSession session(options());
    auto connection = connect(session);
    ASSERT_TRUE(connection);

    struct Case {
        std::string path;
        int status;
        std::string body;
    };
    const Case cases[] = {{"/text", 200, "hello"}, {"/missing", 404, "not here"}, {"/unchanged", 304, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // askUncompressed keeps each body as sent, so contentLength and the raw Content-Length
        // equal the text's size. A 304 has no body, and its header checks are skipped.
        auto request = connection->openRequest(c.path, "");
        // The test server would compress the texts otherwise.
        request->askUncompressed();
        ASSERT_TRUE(request->send()) << request->lastError().text;
        EXPECT_EQ(request->statusCode(), c.status);
        EXPECT_EQ(readAll(*request), c.body);
        EXPECT_FALSE(request->encoded());
        EXPECT_FALSE(request->fromCache());
        if (c.status == 304)
            continue;
        EXPECT_EQ(request->contentLength(), c.body.size());
        // The asked name is matched in any case.
        EXPECT_EQ(request->header("content-TYPE"), c.status == 200 ? "text/plain" : "text/html");
        const std::string& raw = request->rawHeaders();
        // rawHeaders must start with the status line and end with the blank line.
        EXPECT_EQ(raw.rfind("HTTP/1.1 " + std::to_string(c.status), 0), 0u) << raw;
        EXPECT_NE(raw.find("\r\nContent-Length: " + std::to_string(c.body.size()) + "\r\n"), std::string::npos) << raw;
        EXPECT_EQ(raw.substr(raw.size() - 4), "\r\n\r\n");
    }
}

// A compressed body is read decoded; its length is unknown until read, and the bytes
// that crossed the network are the coded ones.
TEST_F(HttpRequestTest, CompressedBodyIsReadDecodedAndCountedAsSent)
{
    InternetSession session(options());
    auto connection = connect(session);
    ASSERT_TRUE(connection);
    auto request = connection->openRequest("/text", "");
    ASSERT_TRUE(request->send()) << request->lastError().text;
    ASSERT_TRUE(request->encoded()) << request->rawHeaders();
    // With a coded body, contentLength reports unknown. networkBytes must equal the header's
    // Content-Length, which counts the coded bytes.
    EXPECT_EQ(request->contentLength(), std::nullopt);
    EXPECT_EQ(readAll(*request), "hello");
    const auto sent = ParseContentLength(request->header("Content-Length").value_or(""));
    ASSERT_TRUE(sent);
    EXPECT_EQ(request->networkBytes(), *sent);
}

TEST_F(HttpRequestTest, ReadsALargeBodyInBlocksByteForByte)
{
    InternetSession session(options());
    auto connection = connect(session);
    auto request = connection->openRequest("/big", "");
    ASSERT_TRUE(request->send());
    EXPECT_EQ(request->contentLength(), m_big.size());
    // Right after send, some body is already reported as available.
    const auto available = request->bytesAvailable();
    ASSERT_TRUE(available.has_value());
    EXPECT_GT(*available, 0u);
    std::size_t largest = 0;
    EXPECT_EQ(readAll(*request, &largest), m_big);
    EXPECT_EQ(largest, Block);
    EXPECT_EQ(request->position(), m_big.size());
}

TEST_F(HttpRequestTest, AWaitingReaderLosesNothingWhenTheTransferPauses)
{
    InternetSession session(options());
    auto connection = connect(session);
    auto request = connection->openRequest("/big-no-ranges", "");
    ASSERT_TRUE(request->send());
    // The chunked route gives no length, so contentLength is unknown.
    EXPECT_EQ(request->contentLength(), std::nullopt);
    char buffer[10];
    ASSERT_EQ(request->read(buffer, sizeof buffer), sizeof buffer);
    // The server goes on sending while nobody reads, far past the pause threshold.
    std::this_thread::sleep_for(200ms);
    // The reader takes 10 bytes and sleeps while the server keeps pushing. Joined with the rest,
    // the result must equal the whole body, so nothing received during the pause may be lost.
    EXPECT_EQ(std::string(buffer, sizeof buffer) + readAll(*request), m_big);
}

TEST_F(HttpRequestTest, SendsTheCallersHeadersAndTheReferer)
{
    InternetSession session(options());
    auto connection = connect(session);
    auto request = connection->openRequest("/text", "http://127.0.0.1/from.html");
    // Caller headers are added if new, so the caller's User-Agent replaces the session agent for
    // this request.
    EXPECT_TRUE(request->addHeaders("Accept: */*\r\nUser-Agent: Caller/2.0\r\n"
                                    "If-Modified-Since: Sat, 01 Jan 2000 00:00:00 GMT\r\n"));
    // Add-if-new: neither a second User-Agent nor a second Referer replaces the first.
    EXPECT_TRUE(request->addHeaders("User-Agent: Other\r\nReferer: http://elsewhere/\r\n"));
    // A line that is not a header makes addHeaders return false.
    EXPECT_FALSE(request->addHeaders("not a header\r\n"));
    ASSERT_TRUE(request->send());
    request->close();

    // A request with no caller headers falls back to the session agent and sends no Referer.
    // Because of askUncompressed, it asks for identity encoding instead of gzip.
    auto plain = connection->openRequest("/text", "");
    plain->askUncompressed();
    ASSERT_TRUE(plain->send());

    ASSERT_EQ(m_seen.count(), 2u);
    const auto& first = m_seen.headers[0];
    auto value = [](const httplib::Headers& h, const std::string& name) {
        auto it = h.find(name);
        return it == h.end() ? std::string("<none>") : it->second;
    };
    EXPECT_EQ(value(first, "User-Agent"), "Caller/2.0");
    EXPECT_EQ(first.count("User-Agent"), 1u);
    EXPECT_EQ(value(first, "Referer"), "http://127.0.0.1/from.html");
    EXPECT_EQ(value(first, "If-Modified-Since"), "Sat, 01 Jan 2000 00:00:00 GMT");
    EXPECT_NE(value(first, "Accept-Encoding").find("gzip"), std::string::npos);
    const auto& second = m_seen.headers[1];
    EXPECT_EQ(value(second, "User-Agent"), "Vorrabine-Test/1.0");
    EXPECT_EQ(value(second, "Referer"), "<none>");
    EXPECT_EQ(value(second, "Accept-Encoding"), "identity");
}

TEST_F(HttpRequestTest, RequestsOnOneConnectionShareOneSocket)
{
    InternetSession session(options());
    auto connection = connect(session);
    // Three requests, each read to the end on one connection, must arrive from a single client
    // port.
    for (const char* path : {"/text", "/missing", "/big"}) {
        auto request = connection->openRequest(path, "");
        ASSERT_TRUE(request->send());
        (void)readAll(*request);
    }
    ASSERT_EQ(m_seen.count(), 3u);
    EXPECT_EQ(std::set<int>(m_seen.remotePorts.begin(), m_seen.remotePorts.end()).size(), 1u);

    // A second connection to the same server has a socket of its own.
    auto other = connect(session);
    auto request = other->openRequest("/text", "");
    ASSERT_TRUE(request->send());
    // A second connection must arrive from a different client port than the first.
    EXPECT_NE(m_seen.remotePorts.back(), m_seen.remotePorts.front());
}

TEST_F(HttpRequestTest, SeekYieldsTheBodyFromTheOffsetWithOrWithoutRanges)
{
    InternetSession session(options());
    auto connection = connect(session);
    for (const char* path : {"/big", "/big-no-ranges"}) {
        // The offsets are 1, 70000, the last byte and the end. They run against a server that
        // honours Range and one that ignores it with a 200; either way, reading after seek yields
        // the body from the offset.
        for (std::size_t offset : {std::size_t(1), std::size_t(70000), m_big.size() - 1, m_big.size()}) {
            SCOPED_TRACE(std::string(path) + " from " + std::to_string(offset));
            auto request = connection->openRequest(path, "");
            ASSERT_TRUE(request->send());
            ASSERT_TRUE(request->seek(offset)) << request->lastError().text;
            EXPECT_EQ(request->position(), offset);
            EXPECT_EQ(readAll(*request), m_big.substr(offset));
        }
    }
}

TEST_F(HttpRequestTest, SeekToTheVeryEndLeavesNothingToRead)
{
    InternetSession session(options());
    auto connection = connect(session);
    // Seeking to the exact length must succeed and leave a zero-byte read. This holds where Range
    // is honoured and where /strict-end answers any Range with 416.
    for (const char* path : {"/big", "/strict-end"}) {
        SCOPED_TRACE(path);
        auto request = connection->openRequest(path, "");
        ASSERT_TRUE(request->send());
        ASSERT_TRUE(request->seek(m_big.size())) << request->lastError().text;
        char buffer[16];
        EXPECT_EQ(request->read(buffer, sizeof buffer), 0u);
        EXPECT_EQ(request->position(), m_big.size());
    }
}

TEST_F(HttpRequestTest, SeekBackAfterASniffNeedsNoSecondRequest)
{
    InternetSession session(options());
    auto connection = connect(session);
    auto request = connection->openRequest("/big", "");
    ASSERT_TRUE(request->send());
    char sniff[3];
    // The three sniffed bytes are still held, so seeking back to 0 is served without a second
    // request, as the single count shows.
    ASSERT_EQ(request->read(sniff, sizeof sniff), 3u);
    ASSERT_TRUE(request->seek(0));
    EXPECT_EQ(readAll(*request), m_big);
    EXPECT_EQ(m_seen.count(), 1u);
}

TEST_F(HttpRequestTest, SeekPastTheEndReportsStatus416)
{
    InternetSession session(options());
    auto connection = connect(session);
    auto request = connection->openRequest("/big", "");
    ASSERT_TRUE(request->send());
    // Seeking beyond the end fails, sets status 416 and an error code, and leaves the request
    // unreadable.
    EXPECT_FALSE(request->seek(m_big.size() + 10));
    EXPECT_EQ(request->statusCode(), 416);
    EXPECT_NE(request->lastError().code, 0);
    char buffer[16];
    EXPECT_FALSE(request->read(buffer, sizeof buffer).has_value());
}

TEST_F(HttpRequestTest, RedirectsComeBackUnfollowed)
{
    InternetSession session(options());
    auto connection = connect(session);
    auto request = connection->openRequest("/moved", "");
    ASSERT_TRUE(request->send());
    // The client reports the 302 and its Location and never requests /text.
    EXPECT_EQ(request->statusCode(), 302);
    EXPECT_EQ(request->header("Location"), "/text");
    EXPECT_NE(request->rawHeaders().find("Location: /text\r\n"), std::string::npos);
    EXPECT_EQ(m_seen.count(), 1u);
}

TEST_F(HttpRequestTest, ReadsLines)
{
    InternetSession session(options());
    auto connection = connect(session);
    auto request = connection->openRequest("/lines", "");
    ASSERT_TRUE(request->send());
    std::vector<std::string> lines;
    // readLine strips CRLF or LF, returns an empty string for the blank line, returns the
    // unterminated last line, and then stops with no error.
    while (auto line = request->readLine())
        lines.push_back(*line);
    const std::vector<std::string> expected = {"User-agent: *", "Disallow: /private", "", "last"};
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(request->lastError().code, 0);
}

TEST_F(HttpRequestTest, AClosedPortIsCannotConnect)
{
    InternetSession session(options());
    auto result = session.openConnection("127.0.0.1", static_cast<std::uint16_t>(test::closedPort()), false);
    // openConnection succeeds without touching the network. Only send finds the port closed,
    // reporting CannotConnect, a non-empty text within MaxTextLength, and status 0.
    ASSERT_TRUE(result.connection);
    auto request = result.connection->openRequest("/", "");
    EXPECT_FALSE(request->send());
    EXPECT_EQ(request->lastError().code, InternetError::CannotConnect);
    EXPECT_FALSE(request->lastError().text.empty());
    EXPECT_LE(request->lastError().text.size(), InternetError::MaxTextLength);
    EXPECT_EQ(request->statusCode(), 0);
}

TEST_F(HttpRequestTest, AStalledServerTimesOut)
{
    InternetSession session(options());
    auto connection = connect(session);
    auto headers = connection->openRequest("/stall-headers", "");
    // Headers held past the stall timeout make send fail with TimedOut.
    EXPECT_FALSE(headers->send());
    EXPECT_EQ(headers->lastError().code, InternetError::TimedOut);

    auto body = connection->openRequest("/stall-body", "");
    body->askUncompressed(); // a compressing server would hold back the first part
    ASSERT_TRUE(body->send()) << body->lastError().text;
    char buffer[Block];
    // The first part's 10 bytes arrive, and then the stalled body makes the next read fail with
    // TimedOut.
    EXPECT_EQ(body->read(buffer, sizeof buffer), 10u);
    EXPECT_FALSE(body->read(buffer, sizeof buffer).has_value());
    EXPECT_EQ(body->lastError().code, InternetError::TimedOut);
}

TEST_F(HttpRequestTest, EndlessHeadersAreCutOff)
{
    InternetSession session(options());
    auto connection = connect(session);
    auto request = connection->openRequest("/huge-headers", "");
    // Oversized response headers make send fail with InvalidServerResponse.
    EXPECT_FALSE(request->send());
    EXPECT_EQ(request->lastError().code, InternetError::InvalidServerResponse);
}

TEST_F(HttpRequestTest, OfflineSessionsSendNothing)
{
    SessionOptions offline = options();
    offline.offline = true;
    InternetSession session(offline);
    // An offline session still opens a connection, but send fails with Disconnected and the server
    // sees nothing.
    auto connection = connect(session);
    auto request = connection->openRequest("/text", "");
    EXPECT_FALSE(request->send());
    EXPECT_EQ(request->lastError().code, InternetError::Disconnected);
    EXPECT_EQ(m_seen.count(), 0u);
}

TEST_F(HttpRequestTest, OpeningARequestClosesTheOneBefore)
{
    InternetSession session(options());
    auto connection = connect(session);
    auto first = connection->openRequest("/big", "");
    ASSERT_TRUE(first->send());
    auto second = connection->openRequest("/text", "");
    char buffer[16];
    // Opening a second request on the connection invalidates the first, whose reads now fail with
    // IncorrectHandleState.
    EXPECT_FALSE(first->read(buffer, sizeof buffer).has_value());
    EXPECT_EQ(first->lastError().code, InternetError::IncorrectHandleState);
    ASSERT_TRUE(second->send());
    EXPECT_EQ(readAll(*second), "hello");

    // A request outliving its connection fails instead of touching freed handles.
    connection.reset();
    // After the connection is destroyed, the remaining request fails both send and read.
    EXPECT_FALSE(second->send());
    EXPECT_FALSE(second->read(buffer, sizeof buffer).has_value());
}

TEST_F(HttpRequestTest, TakesTheProxyFromTheEnvironment)
{
    ::setenv("http_proxy", m_server.url("/").c_str(), 1);
    InternetSession session(options());
    auto result = session.openConnection("proxied.invalid", 80, false);
    ASSERT_TRUE(result.connection);
    auto request = result.connection->openRequest("/page.html", "");
    const bool sent = request->send();
    ::unsetenv("http_proxy");
    ASSERT_TRUE(sent) << request->lastError().text;
    EXPECT_EQ(request->statusCode(), 200);
    EXPECT_EQ(readAll(*request), "via proxy");
    ASSERT_EQ(m_seen.count(), 1u);
    EXPECT_EQ(m_seen.paths[0], "http://proxied.invalid/page.html");
}

TEST(InternetSession, RefusesServerNamesThatAreNotHosts)
{
    InternetSession session(SessionOptions{});
    // Empty names, and names with a slash, a user part, a port, a space or a fragment, give no
    // connection and InvalidUrl.
    for (const char* server : {"", "a/b", "user@host", "host:81", "host name", "host#x"}) {
        SCOPED_TRACE(server);
        const auto result = session.openConnection(server, 80, false);
        EXPECT_FALSE(result.connection);
        EXPECT_EQ(result.error.code, InternetError::InvalidUrl);
    }
    // Port 0 gives no connection, while a mixed-case name on port 443 is accepted.
    EXPECT_FALSE(session.openConnection("example.com", 0, false).connection);
    EXPECT_TRUE(session.openConnection("Example.COM", 443, true).connection);
}

} // namespace
} // namespace vorrabine
