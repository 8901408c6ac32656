#pragma once

#include "crawl/crawl_controller.h"
#include "crawl/crawl_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace vorrabine::test {

// A crawl of a site served by a local test server into a fresh save folder.
class CrawlFixture : public ::testing::Test {
protected:
    static constexpr std::chrono::seconds CrawlTimeout{60};

    void SetUp() override
    {
        Settings& s = controller.settings();
        s.saveFolder = saveDir.str();
        s.workerPause = 0;
        s.maxThreads = 2;
    }

    // Serves a fixed body with a content type at a path, counting the requests.
    void serve(const std::string& path, const std::string& body, const std::string& type = "text/html")
    {
        server.server().Get(path, [this, path, body, type](const httplib::Request&, httplib::Response& res) {
            count(path);
            res.set_content(body, type.c_str());
        });
    }

    void count(const std::string& path)
    {
        std::lock_guard lock(m_countLock);
        ++m_requests[path];
    }

    int requests(const std::string& path)
    {
        std::lock_guard lock(m_countLock);
        return m_requests[path];
    }

    CrawlOutcome crawl(const std::string& path = "/")
    {
        if (!started) {
            server.start();
            started = true;
        }
        return RunCrawl(controller, server.url(path), CrawlTimeout);
    }

    // Where a URL path of the test server is saved.
    std::filesystem::path savedPath(const std::string& relative) const
    {
        return saveDir.path() / "127.0.0.1" / relative;
    }

    std::string saved(const std::string& relative) const { return readFile(savedPath(relative)); }

    TempDir saveDir;
    ScopedConfigHome config;
    TestServer server;
    bool started = false;
    CrawlController controller;

private:
    std::mutex m_countLock;
    std::map<std::string, int> m_requests;
};

// Every href="..." and src="..." value of a saved page.
std::vector<std::string> References(const std::string& page);

} // namespace vorrabine::test
