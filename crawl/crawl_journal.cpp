#include "crawl/crawl_journal.h"

#include "crawl/checksum.h"
#include "crawl/link_record.h"
#include "output/log.h"
#include "platform/descriptor_io.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace vorrabine {
namespace {

// The part of a local path below the save root; empty when it is not plainly below it.
std::string relativeToRoot(const std::string& localPath, const std::string& saveRoot)
{
    if (saveRoot.empty() || localPath.size() <= saveRoot.size() + 1 || !localPath.starts_with(saveRoot)
        || localPath[saveRoot.size()] != '/')
        return {};
    return localPath.substr(saveRoot.size() + 1);
}

std::int32_t parentIdOf(const LinkRecord& record)
{
    const LinkRecord* parent = record.parentRecord();
    return parent ? parent->serial() : -1;
}

// The flags a record was made with, as a registered entry keeps them.
std::uint32_t creationFlags(const LinkRecord& record)
{
    return record.flags() & (LinkFlag::Embedded | LinkFlag::FlashParameter);
}

} // namespace

CrawlJournal::~CrawlJournal()
{
    close();
}

std::string CrawlJournal::pathFor(const std::string& saveRoot, std::string_view rootUrl)
{
    char hash[9];
    std::snprintf(hash, sizeof hash, "%08x", static_cast<unsigned>(Crc32(rootUrl)));
    return saveRoot + "/" + std::string(FolderName) + "/" + std::string(FilePrefix) + hash;
}

std::optional<JournalImage> CrawlJournal::read(const std::string& saveRoot, std::string_view rootUrl)
{
    std::ifstream in(pathFor(saveRoot, rootUrl), std::ios::binary);
    if (!in)
        return std::nullopt;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ReadCrawlJournal(bytes);
}

void CrawlJournal::remove(const std::string& saveRoot, std::string_view rootUrl)
{
    std::error_code ignored;
    std::filesystem::remove(pathFor(saveRoot, rootUrl), ignored);
    std::filesystem::remove(saveRoot + "/" + std::string(FolderName), ignored); // only when empty
}

std::optional<CrawlJournal::ImageFile> CrawlJournal::writeImage(const std::string& path, std::string_view rootUrl,
                                                                const std::string& saveRoot, const EntrySource& source,
                                                                const std::function<void()>& betweenChunks)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return std::nullopt;
    ImageFile file{fd, 0, 0};
    std::string chunk = FrameJournalEntry(journal_entry::crawl(rootUrl, saveRoot));
    bool written = true;
    if (source)
        source([&](std::string_view payload) {
            const std::string framed = FrameJournalEntry(payload);
            if (journal_entry::isQueued(payload))
                file.queuedBytes += framed.size();
            chunk += framed;
            if (chunk.size() >= FlushBytes) {
                written = written && WriteFully(fd, chunk);
                file.bytes += chunk.size();
                chunk.clear();
                if (betweenChunks)
                    betweenChunks();
            }
        });
    file.bytes += chunk.size();
    if (!(written && WriteFully(fd, chunk) && ::fdatasync(fd) == 0)) {
        ::close(fd);
        ::unlink(path.c_str());
        return std::nullopt;
    }
    return file;
}

bool CrawlJournal::start(const std::string& saveRoot, std::string_view rootUrl, const EntrySource& source,
                         Compaction compaction)
{
    close();
    std::error_code error;
    std::filesystem::create_directories(saveRoot + "/" + std::string(FolderName), error);
    // The whole image goes into a new file that then takes the journal's name, so that a
    // crash while it is written leaves the old journal whole.
    const std::string path = pathFor(saveRoot, rootUrl);
    const std::string fresh = path + ".new";
    const std::optional<ImageFile> image = writeImage(fresh, rootUrl, saveRoot, source, {});
    if (!image || ::rename(fresh.c_str(), path.c_str()) != 0) {
        if (image) {
            ::close(image->fd);
            ::unlink(fresh.c_str());
        }
        Log("Cannot keep the crawl state in " + path + ": the crawl goes on without it");
        return false;
    }
    std::lock_guard lock(m_lock);
    m_fd = image->fd;
    m_fileBytes = image->bytes;
    m_queuedBytes = image->queuedBytes;
    m_saveRoot = saveRoot;
    m_rootUrl = rootUrl;
    m_compaction = std::move(compaction);
    m_stopping = false;
    m_lastWrite = std::chrono::steady_clock::now();
    m_writer = std::thread([this] { writerLoop(); });
    return true;
}

bool CrawlJournal::isOpen() const
{
    std::lock_guard lock(m_lock);
    return m_fd >= 0;
}

void CrawlJournal::registered(const LinkRecord& record)
{
    append(journal_entry::registered(record.serial(), parentIdOf(record), creationFlags(record), record.url()));
}

void CrawlJournal::queued(const LinkRecord& record, bool atHead)
{
    append(journal_entry::queued(record.serial(), atHead), true);
}

void CrawlJournal::done(const LinkRecord& record, std::uint64_t networkBytes)
{
    std::string saveRoot;
    {
        std::lock_guard lock(m_lock);
        if (m_fd < 0)
            return;
        saveRoot = m_saveRoot;
    }
    append(DoneEntry(record, saveRoot, networkBytes));
}

void CrawlJournal::updateOutcome(const LinkRecord& record, UpdateOutcome outcome)
{
    {
        std::lock_guard lock(m_lock);
        if (m_fd < 0)
            return;
    }
    append(journal_entry::updateOutcome(record.serial(), outcome));
}

void CrawlJournal::append(const std::string& payload, bool queuedEntry)
{
    std::lock_guard lock(m_lock);
    if (m_fd < 0)
        return;
    const std::size_t before = m_buffer.size();
    m_buffer += FrameJournalEntry(payload);
    const std::size_t framed = m_buffer.size() - before;
    m_fileBytes += framed;
    if (queuedEntry) {
        m_bufferQueuedBytes += framed;
        m_queuedBytes += framed;
    }
    if (m_buffer.size() >= FlushBytes)
        m_wake.notify_one();
}

std::size_t CrawlJournal::size() const
{
    std::lock_guard lock(m_lock);
    return m_fileBytes;
}

void CrawlJournal::writerLoop()
{
    std::unique_lock lock(m_lock);
    while (!m_stopping) {
        m_wake.wait_for(lock, FlushPeriod, [this] { return m_stopping || m_buffer.size() >= FlushBytes; });
        writeOut(lock);
        if (!m_stopping && grownPastLive(lock))
            compact(lock);
    }
}

void CrawlJournal::writeOut(std::unique_lock<std::mutex>& lock)
{
    // The file lock, taken before the buffer is let go, keeps the writes in buffer order;
    // appends go on meanwhile. Once written, the entries outlive the program whatever
    // becomes of it; waiting for the disk as well would hold the next write back behind
    // every page the crawl has saved (the file system writes those first), which lost
    // seconds of work to a kill.
    std::string bytes;
    bytes.swap(m_buffer);
    if (m_compacting) {
        m_carry += bytes;
        m_carryQueuedBytes += m_bufferQueuedBytes;
    }
    m_bufferQueuedBytes = 0;
    m_lastWrite = std::chrono::steady_clock::now();
    const int fd = m_fd;
    std::unique_lock fileLock(m_fileLock);
    lock.unlock();
    if (!bytes.empty() && fd >= 0)
        (void)WriteFully(fd, bytes);
    fileLock.unlock();
    lock.lock();
}

bool CrawlJournal::grownPastLive(std::unique_lock<std::mutex>& lock)
{
    if (!m_compaction.image || m_fileBytes < m_compaction.minimumBytes)
        return false;
    const std::size_t fileBytes = m_fileBytes;
    const std::size_t queuedBytes = m_queuedBytes;
    // The count is read without the journal's lock: the queue's owner appends to it.
    lock.unlock();
    const std::size_t waiting = m_compaction.waitingCount ? m_compaction.waitingCount() : 0;
    lock.lock();
    const std::size_t live = fileBytes - std::min(queuedBytes, fileBytes) + waiting * journal_entry::queuedFrameBytes();
    return fileBytes > 2 * live;
}

void CrawlJournal::compact(std::unique_lock<std::mutex>& lock)
{
    // Each entry is appended after the change it records, so what the old file holds is
    // in the image too. What is appended while the image is written follows it in the new
    // file: read on top of the image it says again what the image says, or what came
    // after. Meanwhile the buffer still goes into the old file as often as ever, so that a
    // crash loses no more than before.
    const std::string path = pathFor(m_saveRoot, m_rootUrl);
    const std::string fresh = path + ".new";
    const std::string saveRoot = m_saveRoot;
    const std::string rootUrl = m_rootUrl;
    const EntrySource source = m_compaction.image;
    m_compacting = true;
    lock.unlock();
    std::optional<ImageFile> image = writeImage(fresh, rootUrl, saveRoot, source, [this] {
        std::unique_lock again(m_lock);
        if (std::chrono::steady_clock::now() - m_lastWrite >= FlushPeriod)
            writeOut(again);
    });
    lock.lock();
    m_compacting = false;
    std::string carry;
    carry.swap(m_carry);
    const std::size_t carryQueuedBytes = std::exchange(m_carryQueuedBytes, 0);
    std::lock_guard fileLock(m_fileLock);
    if (image && WriteFully(image->fd, carry) && ::fdatasync(image->fd) == 0
        && ::rename(fresh.c_str(), path.c_str()) == 0) {
        ::close(m_fd);
        m_fd = image->fd;
        m_fileBytes = image->bytes + carry.size() + m_buffer.size();
        m_queuedBytes = image->queuedBytes + carryQueuedBytes + m_bufferQueuedBytes;
        return;
    }
    if (image) {
        ::close(image->fd);
        ::unlink(fresh.c_str());
    }
    // The journal stays as it is, whole; it is not tried again in this crawl.
    m_compaction.image = {};
    Log("Cannot compact the crawl state in " + path + ": it is kept as it is");
}

void CrawlJournal::flush()
{
    std::unique_lock lock(m_lock);
    writeOut(lock);
}

void CrawlJournal::stopWriter()
{
    {
        std::lock_guard lock(m_lock);
        m_stopping = true;
    }
    m_wake.notify_one();
    if (m_writer.joinable())
        m_writer.join();
}

void CrawlJournal::close()
{
    stopWriter();
    std::unique_lock lock(m_lock);
    writeOut(lock);
    if (m_fd >= 0) {
        (void)::fdatasync(m_fd);
        ::close(m_fd);
    }
    m_fd = -1;
}

void CrawlJournal::discard()
{
    std::string saveRoot;
    std::string rootUrl;
    {
        std::lock_guard lock(m_lock);
        saveRoot = m_saveRoot;
        rootUrl = m_rootUrl;
    }
    close();
    if (!saveRoot.empty())
        remove(saveRoot, rootUrl);
}

std::string DoneEntry(const LinkRecord& record, const std::string& saveRoot, std::uint64_t networkBytes)
{
    const std::string url = record.url();
    const std::string found = record.foundUrl();
    return journal_entry::done(record.serial(), record.flags(), record.kind(), record.bytesRead(),
                               record.contentLength(), url == found ? std::string_view() : std::string_view(url),
                               relativeToRoot(record.localPath(), saveRoot), record.title(), networkBytes);
}

CrawlJournal::EntrySource CompactJournalEntries(const LinkRecord& root, const std::vector<LinkRecord*>& waiting,
                                                const std::string& saveRoot, bool withDone, std::uint64_t networkBytes,
                                                const UpdateTally* updates)
{
    return [&root, &waiting, saveRoot, withDone, networkBytes, updates](const CrawlJournal::EntrySink& sink) {
        // The records' own bytes are no longer told apart: the crawl's sum stands for them.
        if (withDone)
            sink(journal_entry::earlierBytes(networkBytes));
        if (updates && updates->active())
            sink(journal_entry::updatesCopy());
        std::vector<const LinkRecord*> todo{&root};
        // Breadth first: every parent is written before its children.
        for (std::size_t next = 0; next < todo.size(); ++next) {
            const LinkRecord& record = *todo[next];
            sink(journal_entry::registered(record.serial(), parentIdOf(record), creationFlags(record),
                                           record.foundUrl()));
            if (withDone && record.state() == LinkState::Complete)
                sink(DoneEntry(record, saveRoot, 0));
            // A copy of the children: workers may add more while a running crawl is walked,
            // and those are registered after it.
            for (TreeNode* child : record.children())
                todo.push_back(static_cast<const LinkRecord*>(child));
        }
        for (const LinkRecord* record : waiting)
            sink(journal_entry::queued(record->serial(), false));
        if (updates && withDone)
            updates->forEachNoted([&sink](const LinkRecord& record, UpdateOutcome outcome) {
                sink(journal_entry::updateOutcome(record.serial(), outcome));
            });
    };
}

} // namespace vorrabine
