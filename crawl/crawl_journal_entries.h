#pragma once

#include "crawl/link_record.h"
#include "crawl/update_tally.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorrabine {

// The crawl journal's file: a run of entries, each its payload's length (4 bytes, little
// end first), the payload's CRC-32 (4 bytes) and the payload. A payload starts with its
// kind:
//   'H' the crawl: format version, root URL, save root (always the first entry)
//   'R' a record registered: id, parent id (-1 for the root), flags it was made with, URL
//   'Q' a record queued: id, whether at the head of the queue
//   'D' a record read to its end: id, flags, kind, bytes read, content length, the URL it
//       ended at (empty when unmoved), local path (relative to the save root), title, and
//       the bytes it brought over the network (8 bytes; left out by earlier journals)
//   'B' the bytes the crawl brought over the network before this journal was started
//       (a compacted journal, whose records' done entries then carry none)
//   'U' the crawl updates a copy an earlier crawl left in the save folder
//   'O' what a record's step did to that copy: id, the outcome (see UpdateOutcome)
// Ids are the records' serials when the entries were written. Numbers are 4 or 8 bytes,
// little end first; texts are a 4-byte length and the bytes.
namespace journal_entry {
inline constexpr std::uint32_t FormatVersion = 1;
inline constexpr std::size_t FrameBytes = 8;
// No entry is larger: a length beyond it marks a damaged file.
inline constexpr std::size_t MaxPayloadBytes = 1 << 20;

std::string crawl(std::string_view rootUrl, std::string_view saveRoot);
std::string registered(std::int32_t id, std::int32_t parentId, std::uint32_t addFlags, std::string_view url);
std::string queued(std::int32_t id, bool atHead);
std::string done(std::int32_t id, std::uint32_t flags, LinkKind kind, std::uint64_t bytesRead,
                 std::uint64_t contentLength, std::string_view movedTo, std::string_view relativePath,
                 std::string_view title, std::uint64_t networkBytes);
std::string earlierBytes(std::uint64_t networkBytes);
std::string updatesCopy();
std::string updateOutcome(std::int32_t id, UpdateOutcome outcome);
// True for the payload of a queued entry.
bool isQueued(std::string_view payload);
// What a queued entry takes in the file, its frame included.
std::size_t queuedFrameBytes();
} // namespace journal_entry

// One record as the journal leaves it.
struct JournalRecord {
    std::int32_t id = 0;
    std::int32_t parentId = -1;
    std::uint32_t addFlags = 0;
    std::string url;
    bool done = false; // read to its end; the fields below are known only then
    std::uint32_t flags = 0;
    LinkKind kind = LinkKind::Unknown;
    std::uint64_t bytesRead = 0;
    std::uint64_t contentLength = 0;
    std::string movedTo;
    std::string relativePath; // plainly below the save root, or empty
    std::string title;
    // What came over the network for it; unknown in journals that did not keep it.
    std::optional<std::uint64_t> networkBytes;
    // What its step last did to the earlier copy, in a crawl that updates one.
    std::optional<UpdateOutcome> updateOutcome;
};

// What a journal holds: the crawl it belongs to, its records (every parent before its
// children, the root first) and the links that wait, in queue order.
struct JournalImage {
    std::string rootUrl;
    std::string saveRoot;
    std::vector<JournalRecord> records;
    std::vector<std::size_t> waiting;      // indices into records
    std::uint64_t earlierNetworkBytes = 0; // brought before the journal was started
    bool updatesCopy = false;              // the crawl updates an earlier copy
    std::size_t validBytes = 0;            // the whole entries; anything after is a torn tail
    std::size_t liveBytes = 0;             // what a rewrite of the image takes
};

// Reads a journal's bytes. Reading stops at the first entry that is cut short, fails its
// checksum or cannot be parsed (a torn tail: everything after it is dropped). Entries
// that name unknown records, or a record twice, are passed over; a local path that is not
// plainly relative is dropped. Nothing when the first entry is not a crawl entry of this
// format.
std::optional<JournalImage> ReadCrawlJournal(std::string_view bytes);

// The entry with its frame, ready to append.
std::string FrameJournalEntry(std::string_view payload);

} // namespace vorrabine
