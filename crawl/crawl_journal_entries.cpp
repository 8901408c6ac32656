/*
 * Encodes and decodes the crawl journal's entries. Writers build payloads with putNumber and
 * putText, and FrameJournalEntry puts the length and CRC-32 in front of each. ReadCrawlJournal
 * walks the frames and requires the first to be the crawl entry. It hands every later payload to
 * ImageBuilder, which keeps records by id, each record's last queue position and its done fields,
 * and adds up liveBytes, the bytes a rewrite of the image would take. finish then orders the
 * waiting links and counts one queued frame for each.
 */
#include "crawl/crawl_journal_entries.h"

#include "crawl/checksum.h"
#include "crawl/local_path.h"

#include <algorithm>
#include <unordered_map>

namespace vorrabine {
namespace {

// Each payload's first byte; apply switches on it, and a kind not listed here ends the reading of
// the journal.
constexpr char CrawlKind = 'H';
constexpr char RegisteredKind = 'R';
constexpr char QueuedKind = 'Q';
constexpr char DoneKind = 'D';
constexpr char EarlierBytesKind = 'B';
constexpr char UpdatesCopyKind = 'U';
constexpr char UpdateOutcomeKind = 'O';

// Little end first and only the low bytes are kept: 0x0102 written with 4 bytes gives 02 01 00 00.
void putNumber(std::string& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void putText(std::string& out, std::string_view text)
{
    // A 4-byte length, then the raw bytes with no terminator; Cursor::text reads them back.
    putNumber(out, text.size(), 4);
    out += text;
}

// Reads a payload front to back; any read past its end fails the whole payload.
class Cursor {
public:
    explicit Cursor(std::string_view bytes) : m_bytes(bytes) {}

    bool number(std::uint64_t& value, int bytes)
    {
        // The length check comes before any byte is taken, so a failed read consumes nothing.
        if (m_bytes.size() < static_cast<std::size_t>(bytes))
            return false;
        value = 0;
        for (int i = 0; i < bytes; ++i)
            value |= std::uint64_t{static_cast<unsigned char>(m_bytes[static_cast<std::size_t>(i)])} << (8 * i);
        m_bytes.remove_prefix(static_cast<std::size_t>(bytes));
        return true;
    }
    bool u32(std::uint32_t& value)
    {
        std::uint64_t wide = 0;
        if (!number(wide, 4))
            return false;
        value = static_cast<std::uint32_t>(wide);
        return true;
    }
    bool i32(std::int32_t& value)
    {
        std::uint32_t raw = 0;
        if (!u32(raw))
            return false;
        // The bits are reinterpreted, so the FF FF FF FF written for a parent id of -1 reads back
        // as -1.
        value = static_cast<std::int32_t>(raw);
        return true;
    }
    bool text(std::string& value)
    {
        std::uint32_t length = 0;
        // The length is checked against what remains, so a damaged length fails the payload
        // instead of reading past its end.
        if (!u32(length) || m_bytes.size() < length)
            return false;
        value.assign(m_bytes.substr(0, length));
        m_bytes.remove_prefix(length);
        return true;
    }
    bool atEnd() const { return m_bytes.empty(); }

private:
    std::string_view m_bytes;
};

// A link's queue position: those pushed to the head come before everything pushed
// earlier, the rest after it.
struct QueueOrder {
    // Head pushes take -1, -2, ... and tail pushes take 0, 1, ...: tail A, tail B, head C, head D
    // sort as D, C, A, B.
    std::int64_t nextHead = -1;
    std::int64_t nextTail = 0;
};

class ImageBuilder {
public:
    explicit ImageBuilder(JournalImage& image) : m_image(image) {}

    // False when the payload cannot be parsed at all: the journal ends there.
    bool apply(std::string_view payload, std::size_t framedBytes)
    {
        // The payload is never empty here, because ReadCrawlJournal stops at a zero length, so
        // front() and substr(1) are valid.
        Cursor cursor(payload.substr(1));
        switch (payload.front()) {
        case RegisteredKind:
            return registered(cursor, framedBytes);
        case QueuedKind:
            return queued(cursor);
        case DoneKind:
            return done(cursor, framedBytes);
        case EarlierBytesKind:
            return earlierBytes(cursor, framedBytes);
        case UpdatesCopyKind:
            // The entry carries nothing after its kind, and liveBytes counts it only the first
            // time it appears.
            if (!cursor.atEnd())
                return false;
            if (!m_image.updatesCopy)
                m_image.liveBytes += framedBytes;
            m_image.updatesCopy = true;
            return true;
        case UpdateOutcomeKind:
            return updateOutcome(cursor, framedBytes);
        default:
            return false;
        }
    }

    void finish()
    {
        // Only records that are not done and were queued at least once wait; pairs sort by
        // position, then by index.
        std::vector<std::pair<std::int64_t, std::size_t>> waiting;
        for (std::size_t i = 0; i < m_image.records.size(); ++i)
            if (!m_image.records[i].done && m_position[i])
                waiting.emplace_back(*m_position[i], i);
        std::sort(waiting.begin(), waiting.end());
        for (const auto& [position, index] : waiting)
            m_image.waiting.push_back(index);
        // A rewrite needs one queued frame per waiting link, however many queued entries the link
        // had before.
        m_image.liveBytes += waiting.size() * journal_entry::queuedFrameBytes();
    }

private:
    bool registered(Cursor& cursor, std::size_t framedBytes)
    {
        JournalRecord record;
        if (!cursor.i32(record.id) || !cursor.i32(record.parentId) || !cursor.u32(record.addFlags)
            || !cursor.text(record.url) || !cursor.atEnd())
            return false;
        // A payload that cannot be parsed returns false and ends the journal; a well-formed entry
        // that breaks the tree rules returns true and is passed over.
        const bool isRoot = m_image.records.empty();
        // The first record is the root; every other one hangs under a known record.
        if (isRoot != (record.parentId == -1) || m_index.contains(record.id)
            || (!isRoot && !m_index.contains(record.parentId)))
            return true;
        // m_position grows together with records, so the same index serves both.
        m_index.emplace(record.id, m_image.records.size());
        m_image.records.push_back(std::move(record));
        m_position.emplace_back();
        m_image.liveBytes += framedBytes;
        return true;
    }

    bool queued(Cursor& cursor)
    {
        std::int32_t id = 0;
        std::uint64_t atHead = 0;
        if (!cursor.i32(id) || !cursor.number(atHead, 1) || !cursor.atEnd())
            return false;
        const auto found = m_index.find(id);
        if (found == m_index.end())
            return true;
        // A later queued entry for the same id replaces the position, so a link queued again moves
        // to its newest place.
        m_position[found->second] = atHead ? m_order.nextHead-- : m_order.nextTail++;
        return true;
    }

    bool done(Cursor& cursor, std::size_t framedBytes)
    {
        std::int32_t id = 0;
        JournalRecord fields;
        std::uint64_t kind = 0;
        if (!cursor.i32(id) || !cursor.u32(fields.flags) || !cursor.number(kind, 1)
            || !cursor.number(fields.bytesRead, 8) || !cursor.number(fields.contentLength, 8)
            || !cursor.text(fields.movedTo) || !cursor.text(fields.relativePath) || !cursor.text(fields.title))
            return false;
        // Journals that did not keep network bytes end after the title; anything more must be
        // exactly those 8 bytes.
        if (!cursor.atEnd()) {
            std::uint64_t networkBytes = 0;
            if (!cursor.number(networkBytes, 8) || !cursor.atEnd())
                return false;
            fields.networkBytes = networkBytes;
        }
        const auto found = m_index.find(id);
        // Unknown ids and kinds beyond LinkKind::Flash are skipped without ending the reading.
        if (found == m_index.end() || kind > static_cast<std::uint64_t>(LinkKind::Flash))
            return true;
        JournalRecord& record = m_image.records[found->second];
        // A record's network bytes count once: a done entry written again after the
        // journal was compacted around a running crawl repeats bytes the crawl's sum holds.
        if (!record.done) {
            m_image.liveBytes += framedBytes;
            record.networkBytes = fields.networkBytes;
        }
        record.done = true;
        record.flags = fields.flags;
        record.kind = static_cast<LinkKind>(kind);
        record.bytesRead = fields.bytesRead;
        record.contentLength = fields.contentLength;
        record.movedTo = std::move(fields.movedTo);
        // A path that is not plainly relative is emptied, so the restored record gets no local
        // path from it.
        record.relativePath = IsPlainRelativePath(fields.relativePath) ? std::move(fields.relativePath) : std::string();
        record.title = std::move(fields.title);
        return true;
    }

    bool updateOutcome(Cursor& cursor, std::size_t framedBytes)
    {
        std::int32_t id = 0;
        std::uint64_t outcome = 0;
        if (!cursor.i32(id) || !cursor.number(outcome, 1) || !cursor.atEnd())
            return false;
        const auto found = m_index.find(id);
        // Outcomes beyond Failed are skipped, and liveBytes counts a record's outcome only once,
        // since a later outcome replaces the earlier one.
        if (found == m_index.end() || outcome > static_cast<std::uint64_t>(UpdateOutcome::Failed))
            return true;
        JournalRecord& record = m_image.records[found->second];
        if (!record.updateOutcome)
            m_image.liveBytes += framedBytes;
        record.updateOutcome = static_cast<UpdateOutcome>(outcome);
        return true;
    }

    bool earlierBytes(Cursor& cursor, std::size_t framedBytes)
    {
        std::uint64_t bytes = 0;
        if (!cursor.number(bytes, 8) || !cursor.atEnd())
            return false;
        // A later B entry replaces the value an earlier one set.
        m_image.earlierNetworkBytes = bytes;
        m_image.liveBytes += framedBytes;
        return true;
    }

    JournalImage& m_image;
    std::unordered_map<std::int32_t, std::size_t> m_index;
    std::vector<std::optional<std::int64_t>> m_position;
    QueueOrder m_order;
};

bool readCrawlEntry(std::string_view payload, JournalImage& image)
{
    // A payload of another kind or another format version gives false, and ReadCrawlJournal then
    // rejects the whole journal instead of misreading it.
    if (payload.empty() || payload.front() != CrawlKind)
        return false;
    Cursor cursor(payload.substr(1));
    std::uint32_t version = 0;
    return cursor.u32(version) && version == journal_entry::FormatVersion && cursor.text(image.rootUrl)
        && cursor.text(image.saveRoot) && cursor.atEnd();
}

} // namespace

namespace journal_entry {

std::string crawl(std::string_view rootUrl, std::string_view saveRoot)
{
    // Kind, 4-byte version, then the root URL and the save root as texts: the layout
    // readCrawlEntry expects.
    std::string out(1, CrawlKind);
    putNumber(out, FormatVersion, 4);
    putText(out, rootUrl);
    putText(out, saveRoot);
    return out;
}

std::string registered(std::int32_t id, std::int32_t parentId, std::uint32_t addFlags, std::string_view url)
{
    std::string out(1, RegisteredKind);
    putNumber(out, static_cast<std::uint32_t>(id), 4);
    // The parent id goes in as unsigned bits, so -1 is written as FF FF FF FF.
    putNumber(out, static_cast<std::uint32_t>(parentId), 4);
    putNumber(out, addFlags, 4);
    putText(out, url);
    return out;
}

std::string queued(std::int32_t id, bool atHead)
{
    std::string out(1, QueuedKind);
    putNumber(out, static_cast<std::uint32_t>(id), 4);
    putNumber(out, atHead ? 1 : 0, 1);
    return out;
}

std::string done(std::int32_t id, std::uint32_t flags, LinkKind kind, std::uint64_t bytesRead,
                 std::uint64_t contentLength, std::string_view movedTo, std::string_view relativePath,
                 std::string_view title, std::uint64_t networkBytes)
{
    std::string out(1, DoneKind);
    putNumber(out, static_cast<std::uint32_t>(id), 4);
    putNumber(out, flags, 4);
    putNumber(out, static_cast<std::uint64_t>(kind), 1);
    putNumber(out, bytesRead, 8);
    putNumber(out, contentLength, 8);
    putText(out, movedTo);
    putText(out, relativePath);
    putText(out, title);
    // Network bytes always go last; the reader also accepts a done entry that stops after the
    // title.
    putNumber(out, networkBytes, 8);
    return out;
}

std::string earlierBytes(std::uint64_t networkBytes)
{
    std::string out(1, EarlierBytesKind);
    putNumber(out, networkBytes, 8);
    return out;
}

std::string updatesCopy()
{
    return std::string(1, UpdatesCopyKind);
}

std::string updateOutcome(std::int32_t id, UpdateOutcome outcome)
{
    std::string out(1, UpdateOutcomeKind);
    putNumber(out, static_cast<std::uint32_t>(id), 4);
    putNumber(out, static_cast<std::uint64_t>(outcome), 1);
    return out;
}

bool isQueued(std::string_view payload)
{
    return !payload.empty() && payload.front() == QueuedKind;
}

std::size_t queuedFrameBytes()
{
    // A queued payload has a fixed size of 1 + 4 + 1 = 6 bytes, so with the 8-byte frame it takes
    // 14 bytes, whatever the id.
    return FrameBytes + queued(0, false).size();
}

} // namespace journal_entry

std::string FrameJournalEntry(std::string_view payload)
{
    std::string out;
    // A 6-byte queued payload becomes 14 bytes: 4 of length, 4 of checksum, then the payload.
    out.reserve(journal_entry::FrameBytes + payload.size());
    putNumber(out, payload.size(), 4);
    putNumber(out, Crc32(payload), 4);
    out += payload;
    return out;
}

std::optional<JournalImage> ReadCrawlJournal(std::string_view bytes)
{
    JournalImage image;
    ImageBuilder builder(image);
    std::size_t offset = 0;
    bool first = true;
    // Fewer than 8 bytes left means a frame header that was cut short, which ends the reading.
    while (bytes.size() - offset >= journal_entry::FrameBytes) {
        Cursor frame(bytes.substr(offset, journal_entry::FrameBytes));
        std::uint32_t length = 0;
        std::uint32_t checksum = 0;
        (void)frame.u32(length);
        (void)frame.u32(checksum);
        // A zero length, a length over MaxPayloadBytes or one past the end marks a torn or damaged
        // tail; break keeps every entry before it.
        if (length == 0 || length > journal_entry::MaxPayloadBytes
            || bytes.size() - offset - journal_entry::FrameBytes < length)
            break;
        const std::string_view payload = bytes.substr(offset + journal_entry::FrameBytes, length);
        if (Crc32(payload) != checksum)
            break;
        const std::size_t framed = journal_entry::FrameBytes + length;
        // A bad first entry rejects the whole journal, while a bad later entry only cuts it off at
        // that point.
        if (first) {
            if (!readCrawlEntry(payload, image))
                return std::nullopt;
            image.liveBytes += framed;
            first = false;
        } else if (!builder.apply(payload, framed)) {
            break;
        }
        offset += framed;
    }
    // No whole, checksummed frame at all: the bytes are not a journal.
    if (first)
        return std::nullopt;
    // The offset just past the last accepted entry, so a writer can cut the torn tail off there.
    image.validBytes = offset;
    builder.finish();
    return image;
}

} // namespace vorrabine
