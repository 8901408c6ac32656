/*
 * Tests what a crawl does with copies and progress left by an earlier crawl. Some tests start a
 * fresh CrawlController on the same folder, so its only knowledge comes from the saved files.
 * Other tests reuse the fixture's controller after a stop, so its resume list carries over.
 * Handlers often capture test locals by reference, which lets a test change what the server
 * answers between two crawls. The checks go through saved bytes, per-path request counts and
 * headers, log lines, and the LinkRecord states and flags in the controller's registry.
 */
#include "tests/crawl/crawl_fixture.h"
#include "tests/support/eventually.h"

#include "output/format.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

namespace vorrabine::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// LastModifiedTime must stay the time_t of this header value: a copy stamped with it is taken as
// the same version the server announces.
constexpr const char* LastModified = "Wed, 21 Oct 2015 07:28:00 GMT";
constexpr std::time_t LastModifiedTime = 1445412480;

// Builds a test body whose bytes depend on their offset, so a part written at the wrong place
// shows up. The i/251 term shifts the 7-step cycle, so the content does not repeat every 256 bytes
// as a plain i*7 % 256 would. For example, i=1 gives 7, and i=251 gives (1757+1) % 256 = 222.
std::string pattern(std::size_t size)
{
    std::string out(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        out[i] = static_cast<char>((i * 7 + i / 251) % 256);
    return out;
}

void setFileTime(const fs::path& path, std::time_t when)
{
    // Goes through system_clock because file_clock has its own epoch; from_sys converts the time_t
    // to the clock that last_write_time uses.
    fs::last_write_time(path, std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(when)));
}

// Adds helpers for running a second controller against the fixture's server and inspecting its
// records.
class CrawlResume : public CrawlFixture {
protected:
    // A second crawl of the same site into the same folder by a controller of its own.
    CrawlOutcome crawlAgain(CrawlController& again, const std::string& path = "/")
    {
        // Uses the given controller rather than the fixture's, so the second crawl starts with
        // nothing but the folder's contents.
        return RunCrawl(again, server.url(path), CrawlTimeout);
    }

    LinkRecord* recordOf(CrawlController& owner, const std::string& path)
    {
        // Records are keyed by full URL; this is null when the crawl never found the path.
        return owner.tree().registry().find(server.url(path));
    }
};

TEST_F(CrawlResume, UnchangedBinaryIsNotReadAgainAndADatelessPageIs)
{
    std::string picture(3000, 'A');
    std::string home = R"(<html><body><img src="pic.png"> first</body></html>)";
    // Both handlers capture the strings by reference, so reassigning them below changes what the
    // second crawl is served.
    serveWith("/", [&home](const httplib::Request&, httplib::Response& res) { res.set_content(home, "text/html"); });
    serveWith("/pic.png", [&picture](const httplib::Request&, httplib::Response& res) {
        res.set_header("Last-Modified", LastModified);
        res.set_content(picture, "image/png");
    });
    ASSERT_EQ(crawl("/"), CrawlOutcome::Complete);
    ASSERT_EQ(saved("pic.png"), picture);
    // The binary's copy takes the Last-Modified time, which is what lets the second crawl judge it
    // unchanged.
    EXPECT_EQ(fs::last_write_time(savedPath("pic.png")),
              std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(LastModifiedTime)))
        << "a saved file carries the server's time";

    // Same size and time, other bytes: a body that was read again would show.
    picture.assign(3000, 'B');
    home = R"(<html><body><img src="pic.png"> second</body></html>)";
    // A page without a server time is fetched again, even when its copy's time happens
    // to be a whole number of minutes.
    setFileTime(savedPath("index.html"), 1600000020);
    // A new controller with the same settings and folder stands for a later run of the program.
    CrawlController again;
    UseTestSettings(again.settings(), saveDir.str());
    ASSERT_EQ(crawlAgain(again), CrawlOutcome::Complete);

    // Still the first crawl's bytes: the B body was never written, so the binary was judged from
    // size and time alone.
    EXPECT_EQ(saved("pic.png"), std::string(3000, 'A'));
    LinkRecord* pic = recordOf(again, "/pic.png");
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->state(), LinkState::Complete);
    EXPECT_EQ(pic->info(), "Read local file " + pic->localPath());
    EXPECT_TRUE(pic->hasFlags(LinkFlag::Unchanged));
    EXPECT_EQ(again.stats().unchanged(), 1) << log.dump();
    // The two are the home page and the binary.
    EXPECT_EQ(again.stats().completed(), 2) << "an unchanged object counts as processed too";
    EXPECT_NE(saved("index.html").find("second"), std::string::npos);
}

TEST_F(CrawlResume, PageAnswered304IsReadFromItsCopyForItsLinks)
{
    // Answers 304 to any conditional request, whatever date it names. Only a crawler that sends
    // If-Modified-Since can get a 304, and it then gets no body.
    auto notModified = [](const std::string& body, const std::string& type) {
        return [body, type](const httplib::Request& req, httplib::Response& res) {
            if (req.has_header("If-Modified-Since"))
                res.status = 304;
            else
                res.set_content(body, type.c_str());
        };
    };
    const std::string home = R"(<html><body><a href="a.html">a</a></body></html>)";
    const std::string a = R"(<html><body><img src="img/p.gif"></body></html>)";
    serveWith("/", notModified(home, "text/html"));
    serveWith("/a.html", notModified(a, "text/html"));
    serveWith("/img/p.gif", notModified("GIF89a-p", "image/gif"));
    ASSERT_EQ(crawl("/"), CrawlOutcome::Complete);

    CrawlController again;
    UseTestSettings(again.settings(), saveDir.str());
    // Without resuming partial files every record with a local copy asks whether it changed.
    again.settings().setFlag(Settings::resumePartialFiles, false);
    ASSERT_EQ(crawlAgain(again), CrawlOutcome::Complete);

    for (const char* path : {"/", "/a.html", "/img/p.gif"}) {
        // One value per request to the path: the first crawl sent no header and the second did, so
        // exactly two requests are expected.
        const std::vector<std::string> since = requestHeader(path, "If-Modified-Since");
        ASSERT_EQ(since.size(), 2u) << path;
        EXPECT_EQ(since[0], "") << path;
        EXPECT_NE(since[1], "") << path;
        LinkRecord* found = recordOf(again, path);
        // The server sent no body for the 304 pages, so a record for a.html or p.gif exists only
        // if the saved copy of the linking page was parsed.
        ASSERT_NE(found, nullptr) << path << " was found through the copy of its page";
        EXPECT_EQ(found->state(), LinkState::Complete) << path;
        EXPECT_TRUE(found->hasFlags(LinkFlag::Unchanged)) << path;
        EXPECT_EQ(found->info(), "Read local file " + found->localPath()) << path;
    }
    EXPECT_EQ(saved("a.html"), a);
    EXPECT_EQ(saved("img/p.gif"), "GIF89a-p");
    EXPECT_NE(saved("index.html").find(R"(href="a.html")"), std::string::npos);
    // All three objects answered 304.
    EXPECT_EQ(again.stats().unchanged(), 3);
    EXPECT_EQ(again.stats().failed(), 0);
}

// The parameter selects whether the server honours Range requests.
class CrawlResumeRanges : public CrawlResume, public ::testing::WithParamInterface<bool> {};

TEST_P(CrawlResumeRanges, HalfDownloadedBinaryIsResumedByteForByte)
{
    const bool honourRanges = GetParam();
    // Larger than the transfer keeps in memory, so that resuming needs a second request.
    constexpr std::size_t Size = std::size_t{1024} * 1024;
    constexpr std::size_t Held = 400000;
    const std::string body = pattern(Size);
    serve("/", R"(<html><body><img src="big.bin"></body></html>)");
    serveWith("/big.bin", [&body](const httplib::Request&, httplib::Response& res) {
        res.set_header("Last-Modified", LastModified);
        res.set_content(body, "application/x-data");
    });
    if (!honourRanges) {
        // The request object is the server's own; forgetting its ranges makes the server
        // answer with the whole body, as one that knows nothing of ranges does.
        server.server().set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
            // Clearing the ranges makes the request look like one without a Range header.
            const_cast<httplib::Request&>(req).ranges.clear();
            // Unhandled lets routing go on to the normal /big.bin handler.
            return httplib::Server::HandlerResponse::Unhandled;
        });
    }
    // The partial copy carries the server's time, so it counts as an unfinished copy of the same
    // version rather than as a changed file.
    writeFile(savedPath("big.bin"), body.substr(0, Held));
    setFileTime(savedPath("big.bin"), LastModifiedTime);

    ASSERT_EQ(crawl("/"), CrawlOutcome::Complete);

    // Comparing with == inside EXPECT_TRUE keeps a failure from printing both megabyte bodies.
    EXPECT_TRUE(saved("big.bin") == body) << "the resumed file is not the served one";
    const std::string resuming =
        "Resuming /big.bin (" + FormatSize(Held) + " of " + FormatSize(Size) + " already read)";
    EXPECT_EQ(log.count(resuming), 1) << log.dump();
    ASSERT_NE(record("/big.bin"), nullptr);
    EXPECT_EQ(record("/big.bin")->info(), "Resumed as " + server.siteFolder() + "/big.bin");
    EXPECT_TRUE(record("/big.bin")->hasFlags(LinkFlag::Resumed));
    const std::vector<std::string> ranges = requestHeader("/big.bin", "Range");
    // The crawler asks for the rest from byte 400000 in both cases. When the server ignores the
    // range and sends all 1048576 bytes, the saved file must still equal the served body.
    EXPECT_NE(std::find(ranges.begin(), ranges.end(), "bytes=" + std::to_string(Held) + "-"), ranges.end());

    // The fixture itself: the server answers a range as intended.
    httplib::Client client("127.0.0.1", server.port());
    auto answer = client.Get("/big.bin", {{"Range", "bytes=" + std::to_string(Held) + "-"}});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, honourRanges ? 206 : 200);
    EXPECT_TRUE(answer->body == (honourRanges ? body.substr(Held) : body));
}

// Names the two instances by the parameter instead of by index.
INSTANTIATE_TEST_SUITE_P(Server, CrawlResumeRanges, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
    return std::string(info.param ? "HonouringRanges" : "IgnoringRanges");
});

TEST_F(CrawlResume, StoppedCrawlResumesAndEndsWithEverythingSaved)
{
    // With a single thread and 60 ms per page, the eight pages take about half a second, which
    // leaves time to stop after /p2.html has been requested.
    constexpr int PageCount = 8;
    std::string home = "<html><body>";
    for (int i = 1; i <= PageCount; ++i) {
        const std::string path = "/p" + std::to_string(i) + ".html";
        home += "<a href=\"" + path + "\">x</a>";
        serveWith(path, [i](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(60ms);
            res.set_content("<html>page " + std::to_string(i) + "</html>", "text/html");
        });
    }
    serve("/", home + "</body></html>");
    controller.settings().maxThreads = 1;
    startServer();

    auto first = std::async(std::launch::async, [this] { return RunCrawl(controller, server.url("/"), CrawlTimeout); });
    ASSERT_TRUE(eventually([this] { return requests("/p2.html") > 0; }));
    // A first stop(false) enters the Stopping state, as the next test shows, so the crawl ends as
    // Aborted but keeps its unfinished links in the resume list.
    controller.stop(false);
    EXPECT_EQ(first.get(), CrawlOutcome::Aborted);
    EXPECT_TRUE(log.contains("Download aborted."));
    int fetched = 0;
    for (int i = 1; i <= PageCount; ++i)
        fetched += requests("/p" + std::to_string(i) + ".html");
    EXPECT_LT(fetched, PageCount);
    EXPECT_GT(controller.resumeListSize(), 0u);

    // The same controller runs again, so its resume list decides where the crawl restarts.
    EXPECT_EQ(crawl("/"), CrawlOutcome::Complete);

    EXPECT_TRUE(log.contains("Resuming download.")) << log.dump();
    EXPECT_EQ(requests("/"), 1) << "resuming does not start again at the root";
    for (int i = 1; i <= PageCount; ++i) {
        const std::string name = "p" + std::to_string(i) + ".html";
        // Each page is requested once across both runs, so a page fetched before the stop is not
        // asked for again.
        EXPECT_EQ(requests("/" + name), 1) << name;
        EXPECT_EQ(saved(name), "<html>page " + std::to_string(i) + "</html>") << name;
    }
    EXPECT_EQ(controller.resumeListSize(), 0u);
}

TEST_F(CrawlResume, SecondStopAbortsRunningTransfersAndAResumeFinishesThem)
{
    constexpr int PageCount = 12;
    std::string home = "<html><body>";
    for (int i = 1; i <= PageCount; ++i) {
        const std::string path = "/p" + std::to_string(i) + ".html";
        home += "<a href=\"" + path + "\">x</a><img src=\"/i" + std::to_string(i) + ".gif\">";
        serveWith(path, [i](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(40ms);
            res.set_content("<html>page " + std::to_string(i) + "</html>", "text/html");
        });
        serve("/i" + std::to_string(i) + ".gif", "GIF89a-" + std::to_string(i), "image/gif");
    }
    serve("/", home + "</body></html>");
    // Three threads keep several transfers running when the stop comes, so the second stop has
    // transfers to abort.
    controller.settings().maxThreads = 3;
    startServer();

    auto first = std::async(std::launch::async, [this] { return RunCrawl(controller, server.url("/"), CrawlTimeout); });
    ASSERT_TRUE(eventually([this] { return requests("/p2.html") > 0; }));
    controller.stop(false);
    EXPECT_EQ(controller.stopState(), StopState::Stopping);
    // A second stop while Stopping escalates to Aborting, which ends the running transfers too.
    controller.stop(false);
    EXPECT_EQ(controller.stopState(), StopState::Aborting);
    EXPECT_EQ(first.get(), CrawlOutcome::Aborted);

    EXPECT_EQ(crawl("/"), CrawlOutcome::Complete);

    // Transfers cut by the abort must not remain failed after the resuming crawl.
    EXPECT_EQ(controller.stats().failed(), 0);
    for (int i = 1; i <= PageCount; ++i) {
        const std::string n = std::to_string(i);
        EXPECT_EQ(saved("p" + n + ".html"), "<html>page " + n + "</html>") << n;
        EXPECT_EQ(saved("i" + n + ".gif"), "GIF89a-" + n) << n;
        EXPECT_EQ(record("/p" + n + ".html")->state(), LinkState::Complete) << n;
    }
    EXPECT_EQ(controller.resumeListSize(), 0u);
}

TEST_F(CrawlResume, TransferAbortedInTheMiddleIsResumedLater)
{
    // 64 KiB sent in 4096-byte pieces makes 16 provider calls, at 20 ms each while slow is set.
    constexpr std::size_t Size = std::size_t{64} * 1024;
    constexpr std::size_t Chunk = 4096;
    const std::string body = pattern(Size);
    std::atomic<int> chunksSent{0};
    std::atomic<bool> slow{true};
    serve("/", R"(<html><body><img src="slow.bin"></body></html>)");
    serveWith("/slow.bin", [&](const httplib::Request&, httplib::Response& res) {
        res.set_header("Last-Modified", LastModified);
        res.set_content_provider(Size, "application/x-data",
                                 [&](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                     // Writes at most one chunk per call, so the provider is
                                     // called again for each piece and the stop can land between
                                     // pieces.
                                     const std::size_t n = std::min(length, Chunk);
                                     if (slow)
                                         std::this_thread::sleep_for(20ms);
                                     ++chunksSent;
                                     return sink.write(body.data() + offset, n);
                                 });
    });
    controller.settings().maxThreads = 1;
    startServer();

    auto first = std::async(std::launch::async, [this] { return RunCrawl(controller, server.url("/"), CrawlTimeout); });
    // Stopping after four or more chunks leaves a partial file, somewhere between 0 and 65536
    // bytes.
    ASSERT_TRUE(eventually([&] { return chunksSent >= 4; }));
    controller.stop(true);
    EXPECT_EQ(first.get(), CrawlOutcome::Aborted);
    const std::uintmax_t held = fs::exists(savedPath("slow.bin")) ? fs::file_size(savedPath("slow.bin")) : 0;
    EXPECT_GT(held, 0u);
    EXPECT_LT(held, Size);
    // A transfer cut off by the stop leaves its record Failed.
    EXPECT_EQ(record("/slow.bin")->state(), LinkState::Failed);

    // The second crawl gets the remaining chunks without delay.
    slow = false;
    EXPECT_EQ(crawl("/"), CrawlOutcome::Complete);

    EXPECT_TRUE(log.contains("Resuming download."));
    EXPECT_EQ(log.countContaining("Resuming /slow.bin ("), 1) << log.dump();
    EXPECT_TRUE(saved("slow.bin") == body);
    EXPECT_EQ(record("/slow.bin")->state(), LinkState::Complete);
    server.stop(); // the aborted transfer's handler reads this test's locals
}

// A copy cut off in the middle carries no date that passes it off as current: a server
// that answers every If-Modified-Since with 304 still gets the object asked for again.
TEST_F(CrawlResume, CopyCutOffInTheMiddleIsCompletedByTheNextCrawl)
{
    // Each case is one object served cut off once and then whole, with the resume setting to use
    // for it.
    struct Case {
        const char* path;
        const char* type;
        bool resumePartialFiles;
    };
    const Case cases[] = {
        {"/data.bin", "application/x-data", false},
        {"/page.html", "text/html", true}, // a rewritten page cannot be resumed
    };
    // The two tags are 12 and 14 bytes, so the body is exactly 262144 bytes, the length the
    // content provider announces.
    constexpr std::size_t Size = std::size_t{256} * 1024;
    const std::string body = "<html><body>" + std::string(Size - 26, 'x') + "</body></html>";
    std::atomic<bool> cutOff{true};
    std::string home = "<html><body>";
    for (const Case& c : cases) {
        home += std::string("<img src=\"") + c.path + "\">";
        const std::string type = c.type;
        // The 304 comes before the cut-off check. A crawler that trusts the half copy's date would
        // therefore get 304 and keep the half file.
        serveWith(c.path, [&body, &cutOff, type](const httplib::Request& req, httplib::Response& res) {
            res.set_header("Last-Modified", LastModified);
            if (req.has_header("If-Modified-Since")) {
                res.status = 304;
                return;
            }
            if (!cutOff) {
                res.set_content(body, type.c_str());
                return;
            }
            res.set_content_provider(Size, type.c_str(),
                                     [&body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                         // The first call writes bytes 0 to 131071 in one go. The
                                         // next call, at offset 131072, returns false, which ends
                                         // the response short of its announced length.
                                         if (offset >= Size / 2)
                                             return false; // the connection drops half-way
                                         return sink.write(body.data() + offset, Size / 2 - offset);
                                     });
        });
    }
    serve("/", home + "</body></html>");

    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // A fresh folder for each case, so no copy from the other case is found.
        const TempDir folder;
        cutOff = true;
        CrawlController first;
        UseTestSettings(first.settings(), folder.str());
        first.settings().setFlag(Settings::resumePartialFiles, c.resumePartialFiles);
        startServer();
        EXPECT_EQ(crawlAgain(first), CrawlOutcome::Complete) << log.dump();
        // The crawl itself completes; only the cut-off object is recorded as failed.
        ASSERT_EQ(recordOf(first, c.path)->state(), LinkState::Failed) << log.dump();

        cutOff = false;
        CrawlController again;
        UseTestSettings(again.settings(), folder.str());
        again.settings().setFlag(Settings::resumePartialFiles, c.resumePartialFiles);
        EXPECT_EQ(crawlAgain(again), CrawlOutcome::Complete) << log.dump();
        // Copies are saved under the server's site folder, at the path without its leading slash.
        const std::string held = readFile(folder.path() / server.siteFolder() / std::string(c.path).substr(1));
        EXPECT_TRUE(held == body) << "held " << held.size() << " bytes";
        EXPECT_EQ(recordOf(again, c.path)->state(), LinkState::Complete);
    }
    server.stop(); // the handlers read this test's locals
}

// With "Resume local files" the saved copies are read instead of the network; a copy is
// known for a page by how it begins, whatever comes before the first tag.
TEST_F(CrawlResume, LocalCopiesThatBeginLikePagesHaveTheirLinksFollowed)
{
    // Four openings that do not start with <html> at the first byte: a doctype, leading bytes and
    // whitespace, a comment followed by body, and an upper-case HEAD.
    const char* const heads[] = {
        "<!DOCTYPE html>\n<html><body>",
        "\xEF\xBB\xBF  \n<html><body>",
        "\n<!-- a comment -->\n<body>",
        "<HEAD><title>t</title></HEAD><body>",
    };
    for (std::size_t i = 0; i < std::size(heads); ++i) {
        // A folder per opening keeps each case's request counts apart on the one server.
        const std::string folder = "/site" + std::to_string(i) + "/";
        serve(folder, std::string(heads[i]) + R"(<a href="next.html">next</a></body></html>)");
        serve(folder + "next.html", "<html><body>next</body></html>");
    }
    startServer();
    for (std::size_t i = 0; i < std::size(heads); ++i) {
        const std::string folder = "/site" + std::to_string(i) + "/";
        SCOPED_TRACE(folder);
        CrawlController first;
        UseTestSettings(first.settings(), saveDir.str());
        // The first crawl fetches from the network and leaves the copies.
        ASSERT_EQ(crawlAgain(first, folder), CrawlOutcome::Complete) << log.dump();
        ASSERT_EQ(requests(folder + "next.html"), 1);

        CrawlController again;
        UseTestSettings(again.settings(), saveDir.str());
        again.settings().setFlag(Settings::resumeLocalFiles, true);
        ASSERT_EQ(crawlAgain(again, folder), CrawlOutcome::Complete) << log.dump();
        // The root was requested only once across both crawls.
        EXPECT_EQ(requests(folder), 1) << "the copies are read, not the network";
        LinkRecord* next = recordOf(again, folder + "next.html");
        ASSERT_NE(next, nullptr) << "the copy of the page was not read as one";
        EXPECT_EQ(next->state(), LinkState::Complete);
        EXPECT_TRUE(next->hasFlags(LinkFlag::FromLocalCopy));
    }
}

TEST_F(CrawlResume, TimeLimitStopsASlowCrawl)
{
    // At 150 ms a page with one thread, the limit of 1 second allows only a few pages.
    constexpr int PageCount = 40; // six seconds of pages
    std::string home = "<html><body>";
    for (int i = 1; i <= PageCount; ++i) {
        const std::string path = "/p" + std::to_string(i) + ".html";
        home += "<a href=\"" + path + "\">x</a>";
        serveWith(path, [](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(150ms);
            res.set_content("<html>page</html>", "text/html");
        });
    }
    serve("/", home + "</body></html>");
    Settings& s = controller.settings();
    s.maxThreads = 1;
    // The maximum time is applied only with this flag set; the last test checks the flag-off case.
    s.setFlag(Settings::timeLimit, true);
    s.maxTotalTime = 1;

    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(crawl("/"), CrawlOutcome::Aborted);
    const auto took = std::chrono::steady_clock::now() - started;

    EXPECT_EQ(log.count("Time limit exceeded."), 1) << log.dump();
    EXPECT_TRUE(log.contains("Download aborted."));
    int fetched = 0;
    for (int i = 1; i <= PageCount; ++i)
        fetched += requests("/p" + std::to_string(i) + ".html");
    EXPECT_GT(fetched, 0);
    EXPECT_LT(fetched, PageCount);
    // A page in flight when the limit passed is ended too and kept for resuming.
    int completed = 0;
    for (int i = 1; i <= PageCount; ++i)
        completed += record("/p" + std::to_string(i) + ".html")->state() == LinkState::Complete ? 1 : 0;
    // At most one fetched page, the one in flight when the limit passed, may be left incomplete.
    EXPECT_GE(completed, fetched - 1);
    // Every page not completed, whether in flight or never requested, is kept for resuming.
    EXPECT_EQ(controller.resumeListSize(), static_cast<std::size_t>(PageCount - completed));
    // Well under the six seconds the whole site would take, so the limit really ended the crawl
    // early.
    EXPECT_LT(took, 4s);
}

TEST_F(CrawlResume, WithoutTheTimeLimitOptionTheMaximumTimeIsIgnored)
{
    serve("/", R"(<html><body><a href="/a.html">a</a></body></html>)");
    serveWith("/a.html", [](const httplib::Request&, httplib::Response& res) {
        // A single page slower than the 1-second maximum, which would exceed it if the value were
        // applied.
        std::this_thread::sleep_for(1200ms);
        res.set_content("<html>a</html>", "text/html");
    });
    controller.settings().setFlag(Settings::timeLimit, false);
    controller.settings().maxTotalTime = 1;

    EXPECT_EQ(crawl("/"), CrawlOutcome::Complete);
    EXPECT_FALSE(log.contains("Time limit exceeded."));
}

} // namespace
} // namespace vorrabine::test
