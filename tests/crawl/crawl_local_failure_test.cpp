/*
 * Runs crawls into a save folder placed on a small tmpfs, to check how a crawl stops when local
 * writes fail. SmallFileSystem mounts it for a test's lifetime and unmounts it on destruction; a
 * test skips when the mount fails. The fixture serves twelve 40 KiB data files linked from the
 * start page and crawls with one thread, so files are fetched one at a time and the disk fills at
 * a predictable point.
 */
#include "tests/crawl/crawl_fixture.h"

#include "platform/error_text.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/mount.h>

namespace vorrabine::test {
namespace {

namespace fs = std::filesystem;

// A small file system of its own for the save folder: a tmpfs mounted over a temporary
// folder (root may mount; anyone else skips these tests).
class SmallFileSystem {
public:
    SmallFileSystem(const fs::path& where, std::size_t bytes, bool readOnly) : m_where(where)
    {
        const std::string options = "size=" + std::to_string(bytes);
        // The tmpfs size limit comes from bytes; the read-only flag makes every write into the
        // folder fail.
        m_mounted = ::mount("tmpfs", where.c_str(), "tmpfs", readOnly ? MS_RDONLY : 0, options.c_str()) == 0;
        // errno is kept whether or not the mount worked; why() only means something when mounted()
        // is false.
        m_error = errno;
    }
    ~SmallFileSystem()
    {
        // A detaching unmount succeeds even while files inside are still open.
        if (m_mounted)
            ::umount2(m_where.c_str(), MNT_DETACH);
    }
    // Not copyable, so the folder is unmounted only once.
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool mounted() const { return m_mounted; }
    std::string why() const { return ErrorText(m_error); }

private:
    fs::path m_where;
    bool m_mounted = false;
    int m_error = 0;
};

class CrawlLocalFailure : public CrawlFixture {
protected:
    void SetUp() override
    {
        CrawlFixture::SetUp();
        std::string home = "<html><body>";
        for (int n = 0; n < 12; ++n) {
            const std::string path = "/f" + std::to_string(n) + ".bin";
            // Each body is 40 KiB of one letter, a for f0 up to l for f11, so a copy cut short
            // differs from its body.
            m_bodies[path] = std::string(40 * 1024, static_cast<char>('a' + n));
            serve(path, m_bodies[path], "application/x-data");
            home += "<a href=\"" + path.substr(1) + "\">f</a>";
        }
        serve("/", home + "</body></html>");
        // With one thread, files are fetched one after another, which lets dataRequests show where
        // the crawl stopped.
        controller.settings().maxThreads = 1;
    }

    // Sums the server's request counts over the twelve data paths; the start page is not counted.
    int dataRequests()
    {
        int count = 0;
        for (const auto& [path, body] : m_bodies)
            count += requests(path);
        return count;
    }

    std::map<std::string, std::string> m_bodies;
};

// A full disk fails the link that met it with the system's reason, leaves no copy cut
// short behind, and stops the crawl with the links left kept for resuming.
TEST_F(CrawlLocalFailure, AFullDiskStopsTheCrawlAndLeavesNoTruncatedCopy)
{
    // 150 KiB holds three 40 KiB files (120 KiB) and the start page, but not a fourth (160 KiB),
    // so the disk fills partway through.
    SmallFileSystem disk(saveDir.path(), 150 * 1024, false);
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a small file system here: " << disk.why();

    EXPECT_EQ(crawl("/"), CrawlOutcome::Aborted) << log.dump();
    EXPECT_TRUE(controller.localWriteFailed());
    EXPECT_EQ(log.countContaining("No space left on device"), 2) << "the failed file and the stop, once each\n"
                                                                 << log.dump();
    EXPECT_GT(controller.resumeListSize(), 0u) << "the links left are kept for resuming";
    EXPECT_LT(dataRequests(), 12) << "the crawl stopped at the first failure";
    int failed = 0;
    for (const auto& [path, body] : m_bodies) {
        const fs::path copy = savedPath(path.substr(1));
        if (fs::exists(copy)) {
            // Any copy left behind must hold the whole body; one cut short by the full disk fails
            // here.
            EXPECT_TRUE(readFile(copy) == body) << path << " was left cut short";
        }
        const LinkRecord* found = record(path);
        if (found && found->state() == LinkState::Failed) {
            ++failed;
            EXPECT_NE(found->info().find("No space left on device"), std::string::npos) << found->info();
        }
    }
    EXPECT_GE(failed, 1);
}

// A read-only save folder: one clear line, and nothing more fetched for nothing.
TEST_F(CrawlLocalFailure, AReadOnlySaveFolderStopsTheCrawlWithOneLine)
{
    // Read-only, so even the start page's copy cannot be written; the size plays no part.
    SmallFileSystem disk(saveDir.path(), 64 * 1024, true);
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a small file system here: " << disk.why();

    EXPECT_EQ(crawl("/"), CrawlOutcome::Aborted) << log.dump();
    EXPECT_TRUE(controller.localWriteFailed());
    EXPECT_EQ(log.countContaining("Cannot write into the save folder"), 1) << log.dump();
    // The failure must be reported as a read-only folder, not as a missing file.
    EXPECT_EQ(log.countContaining("No such file or directory"), 0) << log.dump();
    EXPECT_EQ(controller.tree().root().state(), LinkState::Failed);
    EXPECT_NE(controller.tree().root().info().find("Read-only file system"), std::string::npos);
    // No data file is requested, since the crawl stops at the start page.
    EXPECT_EQ(dataRequests(), 0);
}

} // namespace
} // namespace vorrabine::test
