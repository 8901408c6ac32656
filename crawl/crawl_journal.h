#pragma once

#include "crawl/crawl_journal_entries.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vorrabine {

class LinkRecord;

// Hands each payload of a journal image to the sink, in file order.
using JournalEntrySink = std::function<void(std::string_view payload)>;
using JournalEntrySource = std::function<void(const JournalEntrySink& sink)>;

// How the journal of a running crawl is rewritten once it has grown past twice what the
// crawl as it stands needs (entries of links since fetched, queued again, ...): the image
// is a compacted image of the crawl at the moment it is read, and waitingCount the number
// of links that wait. Without an image the journal is never rewritten.
struct JournalCompaction {
    static constexpr std::size_t DefaultMinimumBytes = 8 << 20;

    JournalEntrySource image;
    std::function<std::size_t()> waitingCount;
    std::size_t minimumBytes = DefaultMinimumBytes; // a smaller journal is left as it is
};

// The crawl's state as it runs, kept in the save folder so that a crawl killed with the
// process (or the machine) can go on where it stopped: "vorrabine_state/journal-<hash of
// the root URL>" under the save root, so that crawls of other roots into the same folder
// keep journals of their own. Workers append entries to a buffer; a writer thread of its
// own puts the buffer into the file four times a second (a kill loses at most a quarter
// of a second of work) and at once when it grows large. Safe to use from every worker.
class CrawlJournal {
public:
    static constexpr std::string_view FolderName = "vorrabine_state";
    static constexpr std::string_view FilePrefix = "journal-";
    static constexpr auto FlushPeriod = std::chrono::milliseconds(250);
    static constexpr std::size_t FlushBytes = 1 << 20;

    using EntrySink = JournalEntrySink;
    using EntrySource = JournalEntrySource;
    using Compaction = JournalCompaction;

    CrawlJournal() = default;
    ~CrawlJournal();
    CrawlJournal(const CrawlJournal&) = delete;
    CrawlJournal& operator=(const CrawlJournal&) = delete;

    // "<saveRoot>/vorrabine_state/journal-1c291ca3".
    static std::string pathFor(const std::string& saveRoot, std::string_view rootUrl);
    // The journal of a crawl as it stands; nothing when there is none or it is not a
    // journal.
    static std::optional<JournalImage> read(const std::string& saveRoot, std::string_view rootUrl);
    // Removes the journal of a crawl.
    static void remove(const std::string& saveRoot, std::string_view rootUrl);

    // Starts a journal afresh with the crawl entry and then the entries of the source (a
    // compacted image of the crawl so far); the file is written whole before this returns.
    // False when the folder or the file cannot be made: the crawl then runs without one.
    [[nodiscard]] bool start(const std::string& saveRoot, std::string_view rootUrl, const EntrySource& source = {},
                             Compaction compaction = {});
    bool isOpen() const;

    void registered(const LinkRecord& record);
    void queued(const LinkRecord& record, bool atHead);
    // The record was read to its end, bringing networkBytes over the network.
    void done(const LinkRecord& record, std::uint64_t networkBytes);
    // What the record's step did to the earlier copy, in a crawl that updates one.
    void updateOutcome(const LinkRecord& record, UpdateOutcome outcome);

    // Writes what is buffered and closes the file (the journal stays for a later crawl).
    void close();
    // Closes the file and removes it: the crawl has nothing left to resume.
    void discard();
    // Writes what is buffered now.
    void flush();

    // The size of the file, what is buffered included.
    std::size_t size() const;

private:
    // A new file holding the crawl entry and an image, not yet under the journal's name.
    struct ImageFile {
        int fd = -1;
        std::size_t bytes = 0;
        std::size_t queuedBytes = 0;
    };

    std::optional<ImageFile> writeImage(const std::string& path, std::string_view rootUrl, const std::string& saveRoot,
                                        const EntrySource& source, const std::function<void()>& betweenChunks);
    void append(const std::string& payload, bool queuedEntry = false);
    void writerLoop();
    void writeOut(std::unique_lock<std::mutex>& lock);
    // Under m_lock, with the buffer just written out.
    bool grownPastLive(std::unique_lock<std::mutex>& lock);
    void compact(std::unique_lock<std::mutex>& lock);
    void stopWriter();

    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::string m_buffer;
    std::size_t m_bufferQueuedBytes = 0;
    std::string m_saveRoot;
    std::string m_rootUrl;
    int m_fd = -1;
    bool m_stopping = false;
    std::size_t m_fileBytes = 0;   // the file and the buffer
    std::size_t m_queuedBytes = 0; // the queued entries among them
    Compaction m_compaction;
    // While a compaction writes its image, what goes into the old file is kept here too,
    // for the new file.
    bool m_compacting = false;
    std::string m_carry;
    std::size_t m_carryQueuedBytes = 0;
    std::chrono::steady_clock::time_point m_lastWrite;
    std::mutex m_fileLock; // one writer of the file at a time, in buffer order
    std::thread m_writer;
};

// The entries of a compacted journal of the records under root, for CrawlJournal::start:
// every record registered (parents first), those read to their end, and the links that
// wait, in waiting's order. The source reads the records when the journal starts.
// withDone false names the records only, for a crawl that fetches them all again; with it,
// networkBytes is what the crawl has brought over the network so far. An active tally
// (a crawl that updates an earlier copy) is written with its outcomes.
CrawlJournal::EntrySource CompactJournalEntries(const LinkRecord& root, const std::vector<LinkRecord*>& waiting,
                                                const std::string& saveRoot, bool withDone,
                                                std::uint64_t networkBytes = 0, const UpdateTally* updates = nullptr);

// The done entry of a record: its local path is written relative to the save root.
std::string DoneEntry(const LinkRecord& record, const std::string& saveRoot, std::uint64_t networkBytes);

} // namespace vorrabine
