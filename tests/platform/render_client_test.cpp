/*
 * Runs RenderClient against small shell programs that speak on descriptor 3 and fail in various
 * ways: exiting, hanging, sending garbage or a malformed frame, reading nothing of a large page,
 * or being absent. Each failure must end the page with a fixed message within a few seconds and
 * leave no process behind, and the next page must start a new renderer. A missing program is tried
 * once and then reported as unavailable. An echo renderer built by echoScript shows that a good
 * answer is decoded and its process kept, while an answer carrying a failure ends the process.
 */
#include "platform/render_client.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <signal.h>

namespace vorrabine::test {
namespace {

// Renderers that misbehave in each way the crawl must survive, as small shell programs
// speaking on descriptor 3.
class RenderClientTest : public ::testing::Test {
protected:
    std::string program(const std::string& name, const std::string& script)
    {
        const std::filesystem::path path = dir.path() / name;
        // The temporary stream is destroyed at the end of this statement, so the file is complete
        // before it can be run.
        std::ofstream(path) << "#!/bin/sh\n" << script << "\n";
        // owner_all includes execute permission, which the client needs in order to start the
        // script as a program.
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path.string();
    }

    static RenderRequest request()
    {
        RenderRequest r;
        r.url = "http://127.0.0.1/";
        r.body = "<html></html>";
        r.maxMilliseconds = 200;
        return r;
    }

    std::string echoScript(const RenderAnswer& sent);

    TempDir dir;
};

TEST_F(RenderClientTest, EachFailureFailsThePageAndTheNextPageStartsAFreshRenderer)
{
    struct Case {
        const char* name;
        const char* script;
        const char* failure;
    };
    // "babbles" sends text whose first four bytes, read as a frame length, exceed what the client
    // accepts. "malformed" sends a well-sized 2-byte frame whose payload is no answer.
    const Case cases[] = {
        {"dies", "exit 3", "The renderer stopped"},
        {"hangs", "exec sleep 60", "The renderer did not answer within 1 s"},
        {"babbles", "printf 'this is no frame at all' >&3; exec sleep 60", "The renderer's answer is too large"},
        {"malformed", "printf '\\000\\000\\000\\002xy' >&3; exec sleep 60", "The renderer's answer is malformed"},
    };
    for (const Case& c : cases) {
        // Under this value of 1000 the hang is reported as "within 1 s", whatever the page's own
        // time.
        RenderClient client(program(c.name, c.script), 1000);
        // Two attempts per case show that a failure does not poison the client: starts() rises to
        // 2, and each failed renderer is gone.
        for (int attempt = 1; attempt <= 2; ++attempt) {
            const auto started = std::chrono::steady_clock::now();
            const RenderAnswer answer = client.render(request());
            EXPECT_FALSE(answer.rendered) << c.name;
            EXPECT_EQ(answer.failure, c.failure) << c.name;
            EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << c.name;
            EXPECT_EQ(client.starts(), attempt) << c.name;
            EXPECT_EQ(client.processId(), -1) << c.name << ": the failed renderer is gone";
        }
    }
}

// A stop of the crawl ends the wait for a page within a moment, and a renderer that reads
// nothing of a large page holds it no longer than the page's time.
TEST_F(RenderClientTest, AStopOrThePagesTimeEndsTheWaitEvenForARendererThatReadsNothing)
{
    using namespace std::chrono_literals;
    struct Case {
        const char* name;
        std::size_t bodyBytes;
        std::uint32_t maxMilliseconds;
        std::optional<std::chrono::milliseconds> stopAfter;
        const char* failure;
    };
    // The 8 MiB body cannot fit in the socket's buffer, so sending it blocks unless the client
    // stops waiting.
    const std::size_t large = std::size_t{8} * 1024 * 1024; // far more than a socket holds
    const Case cases[] = {
        {"hangs, stopped", 100, 60000, 300ms, "Rendering was stopped"},
        {"reads nothing, stopped", large, 60000, 300ms, "Rendering was stopped"},
        {"reads nothing", large, 200, std::nullopt, "The renderer did not answer within 1 s"},
    };
    for (const Case& c : cases) {
        RenderClient client(program("deaf", "exec sleep 60"), 1000);
        RenderRequest r = request();
        r.body.assign(c.bodyBytes, 'x');
        r.maxMilliseconds = c.maxMilliseconds;
        const auto started = std::chrono::steady_clock::now();
        // With no stop time the function stays empty, and render must accept an empty predicate.
        std::function<bool()> mustEnd;
        if (c.stopAfter)
            mustEnd = [&] { return std::chrono::steady_clock::now() - started >= *c.stopAfter; };
        // In the third case there is no stop, so only the page's 200 ms bounds the blocked send.
        const RenderAnswer answer = client.render(r, mustEnd);
        EXPECT_FALSE(answer.rendered) << c.name;
        EXPECT_EQ(answer.failure, c.failure) << c.name;
        EXPECT_LT(std::chrono::steady_clock::now() - started, 5s) << c.name;
        EXPECT_EQ(client.processId(), -1) << c.name << ": the renderer is gone";
    }

    // A worker whose turn comes after the stop starts no renderer.
    RenderClient client(program("unused", "exec sleep 60"), 1000);
    // A predicate that is already true ends the page before any renderer starts, as starts()
    // staying 0 shows.
    EXPECT_EQ(client.render(request(), [] { return true; }).failure, "Rendering was stopped");
    EXPECT_EQ(client.starts(), 0);
}

TEST_F(RenderClientTest, AMissingProgramFailsWithItsNameAndIsNotTriedAgain)
{
    RenderClient client((dir.path() / "absent").string());
    // The client is not marked unavailable until a start has actually failed.
    EXPECT_FALSE(client.unavailable());
    const RenderAnswer answer = client.render(request());
    EXPECT_FALSE(answer.rendered);
    EXPECT_NE(answer.failure.find("absent could not be started"), std::string::npos) << answer.failure;
    EXPECT_EQ(client.processId(), -1);
    EXPECT_TRUE(client.unavailable());
    // The second page gets the same failure without another attempt, and a start that failed does
    // not count in starts().
    EXPECT_EQ(client.render(request()).failure, answer.failure);
    EXPECT_EQ(client.starts(), 0);
}

// A renderer that reads each whole request and answers it with the same frame.
std::string RenderClientTest::echoScript(const RenderAnswer& sent)
{
    const std::filesystem::path answerFile = dir.path() / "answer.bin";
    // The prepared answer is framed with FrameRenderMessage, the same framing the client reads.
    std::ofstream(answerFile, std::ios::binary) << FrameRenderMessage(EncodeRenderAnswer(sent));
    // The Python loop reads a 4-byte big-endian length and then that many bytes of request,
    // replies with the fixed answer, and exits cleanly when descriptor 3 reaches end of file.
    return "exec python3 -c '\n"
           "import os, struct\n"
           "answer = open(\""
        + answerFile.string()
        + "\", \"rb\").read()\n"
          "def take(n):\n"
          "    data = b\"\"\n"
          "    while len(data) < n:\n"
          "        more = os.read(3, n - len(data))\n"
          "        if not more: raise SystemExit(0)\n"
          "        data += more\n"
          "    return data\n"
          "while True:\n"
          "    take(struct.unpack(\">I\", take(4))[0])\n"
          "    os.write(3, answer)\n"
          "'";
}

TEST_F(RenderClientTest, AnAnswerIsReadAndTheRendererKept)
{
    RenderAnswer sent;
    sent.rendered = true;
    sent.html = "<p>rendered</p>";
    sent.routes = {"http://127.0.0.1/a"};
    RenderClient client(program("echo", echoScript(sent)));
    const RenderAnswer first = client.render(request());
    ASSERT_TRUE(first.rendered) << first.failure;
    EXPECT_EQ(first.html, sent.html);
    EXPECT_EQ(first.routes, sent.routes);
    const pid_t pid = client.processId();
    EXPECT_GT(pid, 0);
    EXPECT_TRUE(client.render(request()).rendered);
    // The same process id and a single start show that a renderer which answered well serves the
    // next page.
    EXPECT_EQ(client.processId(), pid);
    EXPECT_EQ(client.starts(), 1);
}

// A renderer that could not render a page may be stuck in it: it is not asked again.
TEST_F(RenderClientTest, AFailedPageEndsTheRenderer)
{
    RenderAnswer sent;
    sent.failure = "The page's scripts did not yield";
    RenderClient client(program("fails", echoScript(sent)));
    for (int attempt = 1; attempt <= 2; ++attempt) {
        const RenderAnswer answer = client.render(request());
        EXPECT_FALSE(answer.rendered);
        EXPECT_EQ(answer.failure, sent.failure);
        // The process answered properly, yet a page it reported as failed still ends it, so the
        // second page starts a new one.
        EXPECT_EQ(client.processId(), -1);
        EXPECT_EQ(client.starts(), attempt);
    }
}

} // namespace
} // namespace vorrabine::test
