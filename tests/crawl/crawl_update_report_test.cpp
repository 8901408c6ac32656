/*
 * Tests the report an update crawl writes about what changed since the last copy in the same save
 * folder, and the two functions behind it: moving gone files aside and writing the report as JSON
 * and as a page. The fixture serves each path from a table of bodies, so editing the table between
 * two crawls changes the site. Each answer carries an entity tag made from its body, which lets an
 * update tell changed pages from unchanged ones. A path with no body answers 404. Each update runs
 * on a fresh controller pointed at the same save folder as the first crawl.
 */
#include "tests/crawl/crawl_fixture.h"

#include "output/update_report.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <map>
#include <set>

namespace vorrabine::test {
namespace {

namespace fs = std::filesystem;

// A site whose server sends entity tags, changed between two crawls: a page added, one
// changed, one removed (404), one no longer linked, one left as it was.
class CrawlUpdateReport : public CrawlFixture {
protected:
    // The first version links a, b, c and e. /d.html already has a body and a handler but is not
    // linked yet, so it can become new later without registering a handler during the test.
    void SetUp() override
    {
        CrawlFixture::SetUp();
        setBody("/",
                R"(<html><body><a href="a.html">a</a> <a href="b.html">b</a> <a href="c.html">c</a> )"
                R"(<a href="e.html">e</a></body></html>)");
        for (const char* path : {"/a.html", "/b.html", "/c.html", "/d.html", "/e.html"})
            setBody(path, std::string("<html><body>") + path + "</body></html>");
        // Each handler looks the body up at request time, under the lock, so changeSite() takes
        // effect on the next crawl without re-registering anything.
        for (const char* path : {"/", "/a.html", "/b.html", "/c.html", "/d.html", "/e.html"})
            serveWith(path, [this, path](const httplib::Request& req, httplib::Response& res) {
                std::lock_guard lock(m_lock);
                const auto found = m_bodies.find(path);
                // This is how a removed path (/c.html after changeSite) becomes gone: the path
                // still has a handler but now answers 404.
                if (found == m_bodies.end()) {
                    res.status = 404;
                    return;
                }
                // The tag is a hash of the current body, so changing a page's text changes its
                // tag, while an untouched page keeps the tag the first crawl stored.
                const std::string tag = "\"" + std::to_string(std::hash<std::string>{}(found->second)) + "\"";
                res.set_header("ETag", tag);
                // A matching tag gets a 304 with no body, which the update should count as
                // unchanged.
                if (req.get_header_value("If-None-Match") == tag) {
                    res.status = 304;
                    return;
                }
                res.set_content(found->second, "text/html");
            });
    }

    void setBody(const std::string& path, std::string body)
    {
        std::lock_guard lock(m_lock);
        m_bodies[path] = std::move(body);
    }
    void remove(const std::string& path)
    {
        std::lock_guard lock(m_lock);
        m_bodies.erase(path);
    }

    // The second version of the site.
    void changeSite()
    {
        setBody("/",
                R"(<html><body><a href="a.html">a</a> <a href="b.html">b</a> <a href="c.html">c</a> )"
                R"(<a href="d.html">d</a></body></html>)");
        setBody("/b.html", "<html><body>b, changed</body></html>");
        remove("/c.html");
    }

    // A fresh controller, given the test settings and the same save folder, so it finds the first
    // crawl's copies. removeGone decides whether gone files stay in place or are moved aside.
    CrawlOutcome update(CrawlController& again, bool removeGone = false)
    {
        UseTestSettings(again.settings(), saveDir.str());
        again.settings().removeGoneFiles = removeGone;
        return RunCrawl(again, server.url("/"), CrawlTimeout);
    }

    // The URL paths of one list of the JSON report, with their local paths.
    std::map<std::string, std::string> listed(const QJsonObject& report, const char* list)
    {
        std::map<std::string, std::string> out;
        for (const QJsonValue& entry : report.value(QLatin1String(list)).toArray()) {
            const std::string url = entry.toObject().value(QLatin1String("url")).toString().toStdString();
            out[url.substr(server.url("").size())] =
                entry.toObject().value(QLatin1String("path")).toString().toStdString();
        }
        return out;
    }

    QJsonObject readJson()
    {
        const std::string text = readFile(saveDir.path() / ChangesJsonName);
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
        // A parse error is recorded as a failure but does not stop the test. The returned object
        // is then the empty object, and the checks that follow fail on their own.
        EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
        return document.object();
    }

    // Guards m_bodies, because the handlers read it on the server's threads while the test thread
    // changes it.
    std::mutex m_lock;
    std::map<std::string, std::string> m_bodies;
};

TEST_F(CrawlUpdateReport, AnUpdateSaysWhatIsNewChangedUnchangedAndGone)
{
    ASSERT_EQ(crawl("/"), CrawlOutcome::Complete) << log.dump();
    EXPECT_FALSE(fs::exists(saveDir.path() / ChangesJsonName)) << "a first copy has nothing to compare";
    changeSite();

    CrawlController again;
    ASSERT_EQ(update(again), CrawlOutcome::Complete) << log.dump();
    // Expected from changeSite(): /d.html is new; / (its links changed) and /b.html are changed;
    // /a.html is unchanged. /c.html is gone because it answers 404, and /e.html is gone because
    // nothing links it any more.
    EXPECT_TRUE(log.contains("1 new, 2 changed, 1 unchanged, 2 gone, 0 failed")) << log.dump();

    const QJsonObject report = readJson();
    EXPECT_EQ(report.value(QLatin1String("root")).toString().toStdString(), server.url("/"));
    EXPECT_TRUE(report.value(QLatin1String("complete")).toBool());
    const QJsonObject counts = report.value(QLatin1String("counts")).toObject();
    EXPECT_EQ(counts.value(QLatin1String("gone")).toInt(), 2);
    using Listed = std::map<std::string, std::string>;
    const std::string site = server.siteFolder() + "/";
    EXPECT_EQ(listed(report, "new"), (Listed{{"/d.html", site + "d.html"}}));
    EXPECT_EQ(listed(report, "changed"), (Listed{{"/", site + "index.html"}, {"/b.html", site + "b.html"}}));
    EXPECT_EQ(listed(report, "unchanged"), (Listed{{"/a.html", site + "a.html"}}));
    EXPECT_EQ(listed(report, "gone"), (Listed{{"/c.html", site + "c.html"}, {"/e.html", site + "e.html"}}));
    EXPECT_TRUE(listed(report, "failed").empty());
    // Gone files are kept unless asked otherwise.
    EXPECT_TRUE(fs::exists(savedPath("c.html")));
    EXPECT_TRUE(fs::exists(savedPath("e.html")));

    // The page for a person links each local copy, and every link opens a file.
    const std::string page = readFile(saveDir.path() / ChangesPageName);
    const std::vector<std::string> references = References(page);
    // Six is one link for each of the six pages listed across new, changed, unchanged and gone.
    // There are no failed pages to link.
    EXPECT_EQ(references.size(), 6u) << page;
    for (const std::string& reference : references)
        EXPECT_TRUE(fs::is_regular_file(FileOfReference(saveDir.path(), reference))) << reference;
    EXPECT_NE(page.find("1 new, 2 changed, 1 unchanged, 2 gone, 0 failed"), std::string::npos);

    // Nothing changed since: the same two are still gone (their copies are kept).
    CrawlController third;
    // On the third run /d.html has a copy, so /, a, b and d count as unchanged (4). c and e are
    // compared against the first copy the folder holds, so they are reported gone again.
    ASSERT_EQ(update(third), CrawlOutcome::Complete) << log.dump();
    EXPECT_TRUE(log.contains("0 new, 0 changed, 4 unchanged, 2 gone, 0 failed")) << log.dump();
}

TEST_F(CrawlUpdateReport, GoneFilesMoveAsideWhenAsked)
{
    ASSERT_EQ(crawl("/"), CrawlOutcome::Complete) << log.dump();
    changeSite();
    CrawlController again;
    // Passing true as removeGone moves gone files aside instead of keeping them beside the current
    // copies.
    ASSERT_EQ(update(again, true), CrawlOutcome::Complete) << log.dump();
    EXPECT_FALSE(fs::exists(savedPath("c.html")));
    EXPECT_FALSE(fs::exists(savedPath("e.html")));
    const std::map<std::string, std::string> gone = listed(readJson(), "gone");
    ASSERT_EQ(gone.size(), 2u);
    for (const auto& [url, path] : gone) {
        // Each moved file's reported path now begins with the removed folder, and the moved file
        // still holds the body the first crawl saved.
        EXPECT_EQ(path.rfind(std::string(RemovedFolderName) + "/", 0), 0u) << path;
        EXPECT_EQ(readFile(saveDir.path() / path), "<html><body>" + url + "</body></html>");
    }
    EXPECT_TRUE(fs::exists(savedPath("a.html")));
}

// Only "site/gone.html" may move. The other six candidates must stay where they are: a relative
// path that climbs out of the folder, an absolute path, a ".." path, a symbolic link to a file
// outside, an empty path, and a path already inside ".removed".
TEST(MoveGoneFiles, NoLocalPathLeadsOutOfTheSaveFolder)
{
    const TempDir outside;
    const TempDir folder;
    fs::create_directories(folder.path() / "site");
    writeFile(folder.path() / "site/gone.html", "gone");
    writeFile(outside.path() / "victim.html", "keep");
    fs::create_symlink(outside.path() / "victim.html", folder.path() / "site/link.html");
    const std::string escape = fs::relative(outside.path() / "victim.html", folder.path()).generic_string();
    UpdateReport report;
    for (const std::string& path :
         {std::string("site/gone.html"), escape, outside.str() + "/victim.html", std::string("site/../../victim.html"),
          std::string("site/link.html"), std::string(""), std::string(".removed/x")})
        report.gone.push_back({"http://h/x", path, 0, 0, {}});
    // The return value counts the files moved, here exactly one. The third argument names the
    // subfolder under ".removed" that the moved files go into.
    EXPECT_EQ(MoveGoneFiles(report, folder.str(), "2026-12-17"), 1u);
    EXPECT_EQ(readFile(folder.path() / ".removed/2026-12-17/site/gone.html"), "gone");
    // The report entry is rewritten to the file's new place, so the JSON and the page point at the
    // moved copy.
    EXPECT_EQ(report.gone[0].localPath, ".removed/2026-12-17/site/gone.html");
    EXPECT_EQ(readFile(outside.path() / "victim.html"), "keep");
    // The link itself is neither followed nor moved, and the file it points at is untouched.
    EXPECT_TRUE(fs::is_symlink(folder.path() / "site/link.html"));
}

TEST(UpdateReportText, HostileNamesStayText)
{
    UpdateReport report;
    report.root = "http://h/";
    // The URL and the local path hold quotes, angle brackets and a byte that is not valid UTF-8.
    // The failure reason below holds a newline, a tab and a control character. None of these may
    // break either output.
    report.added.push_back({"http://h/<script>\"x\"", "h/a\"b<c>\xFF.html", 3, 86400, {}});
    report.failed.push_back({"http://h/f", "", 0, 0, "line\nbreak\t\x01"});
    const std::string json = UpdateReportJson(report);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json;
    const QJsonObject added = document.object().value(QLatin1String("new")).toArray().at(0).toObject();
    EXPECT_EQ(added.value(QLatin1String("url")).toString(), QStringLiteral("http://h/<script>\"x\""));
    // The fourth field, 86400 seconds after the epoch, comes out as one day past it in UTC:
    // 1970-01-02T00:00:00Z.
    EXPECT_EQ(added.value(QLatin1String("modified")).toString(), QStringLiteral("1970-01-02T00:00:00Z"));
    EXPECT_EQ(document.object()
                  .value(QLatin1String("failed"))
                  .toArray()
                  .at(0)
                  .toObject()
                  .value(QLatin1String("reason"))
                  .toString(),
              QStringLiteral("line\nbreak\t\x01"));
    const std::string page = UpdateReportPage(report);
    // The URL's "<script>" must not appear as markup in the page.
    EXPECT_EQ(page.find("<script>"), std::string::npos);
    // In the link, the quote, the angle brackets and the 0xFF byte are percent-encoded, so the
    // href stays one attribute value.
    EXPECT_NE(page.find("href=\"./h/a%22b%3Cc%3E%FF.html\""), std::string::npos) << page;
}

} // namespace
} // namespace vorrabine::test
