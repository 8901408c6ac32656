/*
 * Implements DocFixture's helpers: the crawl settings are stored before each test, the document is
 * built on first use, and pages are served from the local test server while requests are counted
 * per path. serveHeld and waitUntilHeld let a test pause a worker inside a response until
 * releaseHeld. runToEnd hands each crawl-finished notification to the document until a crawl or a
 * whole batch has ended.
 */
#include "tests/app/doc_fixture.h"

#include "app/settings_store.h"
#include "platform/registry_store.h"

#include <thread>

namespace vorrabine::test {

// A failed write fails the test and returns from this helper before the rest are written.
void StoreTestSettings(const std::string& saveFolder)
{
    RegistryStore store;
    ASSERT_TRUE(store.writeText(settings_value::Section, settings_value::SaveFolder, saveFolder));
    ASSERT_TRUE(store.writeNumber(settings_value::Section, settings_value::WorkerPause, 0));
    ASSERT_TRUE(store.writeNumber(settings_value::Section, settings_value::Threads, 2));
}

void DocFixture::SetUp()
{
    StoreTestSettings(saveDir.str());
    // Crawl-finished notifications go to finished, which runToEnd waits on.
    controller.setViewSink(&finished);
}

DocumentHooks DocFixture::hooks(bool commandLine)
{
    DocumentHooks result;
    result.desktopFolder = saveDir.str();
    result.prompt = &prompt;
    result.listener = &listener;
    result.endActions = &endActions;
    result.commandLineMode = commandLine;
    return result;
}

CVorrabineDoc& DocFixture::doc()
{
    // Made once and then reused; commandLineMode is read only here, so a test must set it before
    // its first doc() call.
    if (!document) {
        document = std::make_unique<CVorrabineDoc>(controller, filter, hooks(commandLineMode));
        document->newDocument();
    }
    return *document;
}

void DocFixture::serve(const std::string& path, const std::string& body, const std::string& type)
{
    // Counted under m_countLock because the server answers on its own threads while the test reads
    // the counts through requests().
    server.server().Get(path, [this, path, body, type](const httplib::Request&, httplib::Response& res) {
        {
            std::lock_guard lock(m_countLock);
            ++m_requests[path];
        }
        res.set_content(body, type.c_str());
    });
}

void DocFixture::serveHeld(const std::string& path, const std::string& body)
{
    server.server().Get(path, [this, path, body](const httplib::Request&, httplib::Response& res) {
        {
            std::lock_guard lock(m_countLock);
            ++m_requests[path];
        }
        // m_held is set before the wait, so waitUntilHeld returns while this answer is still
        // blocked; the handler then checks m_release every 5 ms.
        m_held = true;
        while (!m_release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        res.set_content(body, "text/html");
    });
}

void DocFixture::waitUntilHeld()
{
    while (!m_held.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

int DocFixture::requests(const std::string& path)
{
    std::lock_guard lock(m_countLock);
    // operator[] adds a zero entry for a path never asked for, so an unrequested path reads as 0.
    return m_requests[path];
}

void DocFixture::startServer()
{
    // Guarded so a test can call startServer more than once, directly or through a helper, and the
    // server still starts only once.
    if (!m_started) {
        server.start();
        m_started = true;
    }
}

CrawlEnd DocFixture::runToEnd()
{
    for (;;) {
        // A timeout gives a default CrawlEnd; a batch entry that hands over to the next one
        // returns a kind other than Finished, so the loop waits for the next notification.
        if (!finished.take(CrawlTimeout))
            return {};
        CrawlEnd end = doc().handleCrawlFinished();
        if (end.kind == CrawlEnd::Kind::Finished)
            return end;
    }
}

} // namespace vorrabine::test
