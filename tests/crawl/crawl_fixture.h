#pragma once

#include "crawl/crawl_controller.h"
#include "crawl/crawl_run.h"
#include "crawl/link_tree.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace vorrabine::test {

// Settings for a crawl of a local test site into folder: no pauses, small and quick,
// classic pages.
void UseTestSettings(Settings& settings, const std::string& folder, int maxThreads = 2);

// A crawl of a site served by a local test server into a fresh save folder.
class CrawlFixture : public ::testing::Test {
protected:
    static constexpr std::chrono::seconds CrawlTimeout{60};

    void SetUp() override { UseTestSettings(controller.settings(), saveDir.str()); }

    // Handlers may use members of a derived fixture, which go before the server does.
    void TearDown() override { server.stop(); }

    // Serves a fixed body with a content type at a path, counting the requests.
    void serve(const std::string& path, const std::string& body, const std::string& type = "text/html")
    {
        server.server().Get(path, [this, path, body, type](const httplib::Request& req, httplib::Response& res) {
            count(path, req);
            res.set_content(body, type.c_str());
        });
    }

    // Serves a path with a handler of the test's own, counting the requests.
    void serveWith(const std::string& path, std::function<void(const httplib::Request&, httplib::Response&)> handler)
    {
        server.server().Get(path, [this, path, handler](const httplib::Request& req, httplib::Response& res) {
            count(path, req);
            handler(req, res);
        });
    }

    void count(const std::string& path, const httplib::Request& req = {})
    {
        std::lock_guard lock(m_countLock);
        ++m_requests[path];
        m_order.push_back(path);
        m_headers[path].push_back(req.headers);
    }

    int requests(const std::string& path)
    {
        std::lock_guard lock(m_countLock);
        return m_requests[path];
    }

    // The paths asked for, in the order the server saw them.
    std::vector<std::string> requestOrder()
    {
        std::lock_guard lock(m_countLock);
        return m_order;
    }

    // The value of a request header of every request for path, "" where it was absent.
    std::vector<std::string> requestHeader(const std::string& path, const std::string& name)
    {
        std::lock_guard lock(m_countLock);
        std::vector<std::string> out;
        for (const httplib::Headers& headers : m_headers[path]) {
            auto it = headers.find(name);
            out.push_back(it == headers.end() ? std::string() : it->second);
        }
        return out;
    }

    void startServer()
    {
        if (!started) {
            server.start();
            started = true;
        }
    }

    // The record of a path of the test server, or null.
    LinkRecord* record(const std::string& path) { return controller.tree().registry().find(server.url(path)); }

    CrawlOutcome crawl(const std::string& path = "/")
    {
        startServer();
        return RunCrawl(controller, server.url(path), CrawlTimeout);
    }

    // Where a URL path of the test server is saved.
    std::filesystem::path savedPath(const std::string& relative) const
    {
        return saveDir.path() / server.siteFolder() / relative;
    }

    std::string saved(const std::string& relative) const { return readFile(savedPath(relative)); }

    TempDir saveDir;
    ScopedConfigHome config;
    LogCapture log;
    TestServer server;
    bool started = false;
    CrawlController controller;

private:
    std::mutex m_countLock;
    std::map<std::string, int> m_requests;
    std::vector<std::string> m_order;
    std::map<std::string, std::vector<httplib::Headers>> m_headers;
};

// Every href="..." and src="..." value of a saved page, as a browser reads it (character
// references decoded).
std::vector<std::string> References(const std::string& page);

// The file a browser opens for a reference in a page read from disk, against the folder
// the page (or its base element) names: the reference ends at "?" or "#", and every %XX
// escape of a file URL is taken as its byte.
std::filesystem::path FileOfReference(const std::filesystem::path& folder, const std::string& reference);

} // namespace vorrabine::test
