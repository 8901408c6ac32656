#include "tests/crawl/crawl_fixture.h"

namespace vorrabine::test {
namespace {

class CrawlStop : public CrawlFixture {};

// A record that a worker sends back to the queue (a redirect, a retry) after the user
// stopped: it waits in the resume list, and a new root forgets it with the old tree.
TEST_F(CrawlStop, ARecordSentBackAfterAStopIsKeptForResumingAndANewRootForgetsIt)
{
    struct Case {
        const char* folder;
        int status;
    };
    const Case cases[] = {{"/moved/", 302}, {"/busy/", 503}};
    for (const Case& c : cases) {
        const std::string folder = c.folder;
        const int status = c.status;
        serve(folder, R"(<html><body><a href="object.html">object</a></body></html>)");
        serveWith(folder + "object.html", [this, folder, status](const httplib::Request&, httplib::Response& res) {
            controller.stop(false);
            if (status == 302)
                res.set_redirect(server.url(folder + "target.html"), 302);
            else
                res.status = status;
        });
        serve(folder + "target.html", "<html><body>target</body></html>");
    }
    serve("/other/", "<html><body>other</body></html>");

    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        const std::string folder = c.folder;
        EXPECT_EQ(crawl(folder), CrawlOutcome::Aborted) << log.dump();
        EXPECT_EQ(controller.queuedCount(), 0u) << "a stopped queue holds nothing";
        EXPECT_EQ(controller.resumeListSize(), 1u);

        // A new root deletes the old records; the next start must not meet one of them.
        ASSERT_EQ(crawl("/other/"), CrawlOutcome::Complete) << log.dump();
        EXPECT_EQ(saved("other/index.html"), "<html><body>other</body></html>");
        EXPECT_EQ(requests(folder + "target.html"), 0);
    }
}

} // namespace
} // namespace vorrabine::test
