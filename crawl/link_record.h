#pragma once

#include "crawl/compact_text.h"
#include "crawl/tree_node.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorrabine {

struct CrawlContext;

// Bits of LinkRecord::flags().
namespace LinkFlag {
inline constexpr std::uint32_t Included = 0x1;         // to be fetched; cleared by "Exclude URL"
inline constexpr std::uint32_t BytesWritten = 0x2;     // bytes went to the local output file
inline constexpr std::uint32_t FromLocalCopy = 0x4;    // content read from the local copy
inline constexpr std::uint32_t Resumed = 0x8;          // a partial local copy is being resumed
inline constexpr std::uint32_t Embedded = 0x10;        // embedded object: queued at the head, no ".html" added
inline constexpr std::uint32_t Unchanged = 0x20;       // the object has not changed
inline constexpr std::uint32_t Excluded = 0x40;        // rejected by the filter tree; info holds the reason
inline constexpr std::uint32_t FlashParameter = 0x100; // type decided by sniffing, not by the MIME type
inline constexpr std::uint32_t HandedToGetRight = 0x200;
inline constexpr std::uint32_t FromCache = 0x400;       // the response came from the local cache
inline constexpr std::uint32_t ListedUnchanged = 0x800; // a sitemap dates the page no later than its copy
// What a link found as a Flash movie parameter is created with.
inline constexpr std::uint32_t FlashMovieParameter = Embedded | FlashParameter;
} // namespace LinkFlag

enum class LinkKind : std::int32_t {
    Css = 0,
    Html = 1,
    Unknown = 2, // not yet known
    Binary = 3,
    Flash = 4,
};

enum class LinkState : std::int32_t {
    Pending = 0,
    Reading = 1,
    Complete = 2,
    Failed = 3,
    Redirected = 4, // to be fetched again
};

// Status overlay indices of a record in the link views.
namespace LinkOverlay {
inline constexpr int None = 0;
inline constexpr int Complete = 2;
inline constexpr int Failed = 3;
inline constexpr int Skipped = 5; // not included, excluded or unchanged
} // namespace LinkOverlay

// A file time; the zero time point (the epoch) means "none".
using FileTime = std::chrono::system_clock::time_point;

// The worker's buffers that a record points at while it is being processed: the scanner's
// output text and the 4096-byte read buffer (the keyword filter reads the last block).
struct ThreadBuffer {
    static constexpr std::size_t ReadBufferSize = 4096;
    std::string outputText;
    std::array<char, ReadBufferSize> readBuffer{};
    std::size_t readLength = 0; // bytes the last read returned
};

// One URL of a crawl, fetched or not. Owned by the record of the page that first found
// it (the root by the link tree).
//
// A record is changed by the one worker processing it and read by the views on the
// user-interface thread at the same time. Numbers are atomics; texts sit behind a small
// per-record lock and are handed out as copies. The label is not stored: it is made from
// title, host, object and pending count whenever it is asked for, so it can never be
// stale.
class LinkRecord : public TreeNode {
public:
    static constexpr const char* NoUrlLabel = "No URL selected";

    // A record of the given context; all fields hold their initial values and no URL.
    explicit LinkRecord(const CrawlContext& context);
    ~LinkRecord() override;

    // Initialise from the referring page (none for the root) and set the URL; false when
    // the URL is unusable (not http or https, or unparsable).
    [[nodiscard]] bool initialise(const LinkRecord* referrer, std::string_view resolvedUrl, std::uint32_t addFlags);
    // Parses the text into host, object and port; on success stores it as url and
    // rebuilds the local path. Only http and https are usable.
    [[nodiscard]] bool setUrl(std::string_view text);

    // TreeNode slots.
    std::string labelText() const override { return label(); }
    bool sortsAfter(const TreeNode& other) const override;
    bool visible() const override;
    int overlayIndex() const override;

    std::string label() const;
    // "Skipped", "Unchanged", "Pending", "Reading", "Complete", "Failed", or empty.
    std::string_view statusText() const;
    // object cut at the first "?", then "#", then "@".
    std::string displayPath() const;
    // bytesRead * 100 / contentLength; 0 while the size is unknown.
    std::uint64_t percentRead() const;
    bool shouldFetch() const;
    int serverDepth() const;
    // Adds delta to the pending count of this record and of every ancestor.
    void adjustPendingCount(int delta);
    // The user's exclude/include: sets or clears the included bit here and below.
    void setIncludedRecursive(bool included);

    LinkRecord* parentRecord() const;
    LinkRecord* childRecord(std::size_t index) const;
    const CrawlContext& context() const { return m_context; }

    // Text fields: copies out, whole values in.
    std::string url() const;
    std::string foundUrl() const;
    std::string host() const;
    std::string object() const;
    std::string info() const;
    std::string contentType() const;
    std::string baseHref() const;
    std::string localPath() const;
    std::string title() const;
    std::string authorization() const;
    std::optional<FileTime> ifModifiedSince() const;

    void setInfo(std::string_view text);
    void setContentType(std::string_view text);
    void setBaseHref(std::string_view text);
    void setLocalPath(std::string_view text);
    void setTitle(std::string_view text);
    void setAuthorization(std::string_view text);
    void setIfModifiedSince(std::optional<FileTime> when);

    // Numbers.
    std::int32_t serial() const { return m_serial; }
    std::uint32_t flags() const { return m_flags.load(std::memory_order_relaxed); }
    bool hasFlags(std::uint32_t bits) const { return (flags() & bits) == bits; }
    void addFlags(std::uint32_t bits) { m_flags.fetch_or(bits, std::memory_order_relaxed); }
    void clearFlags(std::uint32_t bits) { m_flags.fetch_and(~bits, std::memory_order_relaxed); }
    void setFlags(std::uint32_t bits) { m_flags.store(bits, std::memory_order_relaxed); }
    std::uint16_t port() const { return m_port.load(std::memory_order_relaxed); }
    LinkKind kind() const { return m_kind.load(std::memory_order_relaxed); }
    void setKind(LinkKind kind) { m_kind.store(kind, std::memory_order_relaxed); }
    LinkState state() const { return m_state.load(std::memory_order_relaxed); }
    void setState(LinkState state) { m_state.store(state, std::memory_order_relaxed); }
    // Sets the state and gives back the one it replaced, in one step.
    LinkState exchangeState(LinkState state) { return m_state.exchange(state, std::memory_order_relaxed); }
    // Sets the state unless another thread has already failed the record.
    bool setStateUnlessFailed(LinkState state)
    {
        LinkState seen = m_state.load(std::memory_order_relaxed);
        while (seen != LinkState::Failed)
            if (m_state.compare_exchange_weak(seen, state, std::memory_order_relaxed))
                return true;
        return false;
    }
    std::uint64_t bytesRead() const { return m_bytesRead.load(std::memory_order_relaxed); }
    void setBytesRead(std::uint64_t bytes) { m_bytesRead.store(bytes, std::memory_order_relaxed); }
    std::uint64_t contentLength() const { return m_contentLength.load(std::memory_order_relaxed); }
    void setContentLength(std::uint64_t bytes) { m_contentLength.store(bytes, std::memory_order_relaxed); }
    std::uint32_t startTick() const { return m_startTick.load(std::memory_order_relaxed); }
    void setStartTick(std::uint32_t tick) { m_startTick.store(tick, std::memory_order_relaxed); }
    std::uint32_t elapsed() const { return m_elapsed.load(std::memory_order_relaxed); }
    void setElapsed(std::uint32_t ms) { m_elapsed.store(ms, std::memory_order_relaxed); }
    FileTime serverModified() const { return m_serverModified.load(std::memory_order_relaxed); }
    void setServerModified(FileTime when) { m_serverModified.store(when, std::memory_order_relaxed); }
    FileTime localModified() const { return m_localModified.load(std::memory_order_relaxed); }
    void setLocalModified(FileTime when) { m_localModified.store(when, std::memory_order_relaxed); }
    std::int16_t depth() const { return m_depth; }
    std::int16_t retriesLeft() const { return m_retriesLeft.load(std::memory_order_relaxed); }
    void setRetriesLeft(std::int16_t count) { m_retriesLeft.store(count, std::memory_order_relaxed); }
    std::int32_t pendingCount() const { return m_pendingCount.load(std::memory_order_relaxed); }
    bool noFollow() const { return m_noFollow.load(std::memory_order_relaxed); }
    void setNoFollow(bool on) { m_noFollow.store(on, std::memory_order_relaxed); }
    ThreadBuffer* threadBuffer() const { return m_threadBuffer.load(std::memory_order_acquire); }
    void setThreadBuffer(ThreadBuffer* buffer) { m_threadBuffer.store(buffer, std::memory_order_release); }

private:
    // A spin lock of one byte: held only while a text is copied in or out.
    class TextLock {
    public:
        void lock() noexcept;
        void unlock() noexcept { m_held.store(false, std::memory_order_release); }

    private:
        std::atomic<bool> m_held{false};
    };

    // Room for the label of almost every record, so that sorting siblings needs no heap.
    struct LabelBuffer { // NOLINT(cppcoreguidelines-pro-type-member-init): bytes are written before any read
        static constexpr std::size_t InlineBytes = 256;
        std::array<char, InlineBytes> bytes;
        std::string overflow;
    };
    std::string_view labelInto(LabelBuffer& buffer) const;
    std::string readText(const CompactText& field) const;
    void writeText(CompactText& field, std::string_view text);

    const CrawlContext& m_context;
    std::atomic<ThreadBuffer*> m_threadBuffer{nullptr};
    std::atomic<FileTime> m_serverModified{};
    std::atomic<FileTime> m_localModified{};
    std::atomic<std::uint64_t> m_bytesRead{0};
    std::atomic<std::uint64_t> m_contentLength{0};
    const std::int32_t m_serial;
    std::atomic<std::uint32_t> m_flags{LinkFlag::Included};
    std::atomic<LinkKind> m_kind{LinkKind::Unknown};
    std::atomic<LinkState> m_state{LinkState::Pending};
    std::atomic<std::uint32_t> m_startTick{0};
    std::atomic<std::uint32_t> m_elapsed{0};
    std::atomic<std::int32_t> m_pendingCount{0};
    mutable std::atomic<std::int16_t> m_serverDepth{-1};
    std::atomic<std::int16_t> m_retriesLeft;
    std::int16_t m_depth = 0;
    std::atomic<std::uint16_t> m_port{80};
    std::atomic<bool> m_noFollow{false};

    // Guarded by m_textLock.
    mutable TextLock m_textLock;
    bool m_hasIfModifiedSince = false;
    FileTime m_ifModifiedSince{};
    CompactText m_url;
    CompactText m_foundUrl; // empty while equal to m_url
    CompactText m_host;
    CompactText m_object;
    CompactText m_info;
    CompactText m_contentType;
    CompactText m_baseHref;
    CompactText m_localPath;
    CompactText m_title;
    CompactText m_authorization;
};

// The scheme a URL text names: "mailto" for "mailto:x", "ftp" for "ftp://h/"; nothing for
// "www.example.com:8080/a" (a port) or "www.example.com/a".
std::optional<std::string_view> NamedScheme(std::string_view text);

} // namespace vorrabine
