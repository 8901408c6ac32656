/*
 * Keeps one URL of the crawl tree: its parsed URL, depth, fetch state, counters and texts, read
 * and written from more than one thread. Flags, counters and states are atomics used with relaxed
 * order, while the text fields sit behind TextLock, a spin lock that yields after a while.
 * initialise resets a record and hands the URL to setUrl, which parses it, may put a scheme in
 * front, folds the scheme's case, drops any user name and password and builds the local path. The
 * views take labels, sort order, status and overlay from the flags and state; serverDepth and
 * adjustPendingCount walk the chain of parents.
 */
#include "crawl/link_record.h"

#include "crawl/crawl_context.h"
#include "crawl/local_path.h"
#include "platform/site_credential.h"
#include "platform/url_parse.h"

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace vorrabine {

namespace {

// Shared by all records: a relaxed fetch_add is enough to give each record its own serial, as no
// other memory is ordered by it.
std::atomic<std::int32_t> g_nextSerial{0};

constexpr std::string_view HttpPrefix = "http://";
constexpr std::string_view HttpsPrefix = "https://";
// After this many failed tries the lock gives up the thread's time slice on each further try, so a
// long hold does not burn a core.
constexpr int SpinsBeforeYield = 64;

// Bytes are cast to unsigned char because std::tolower on a negative char is undefined.
bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// Caps the depth so it fits in int16_t without wrapping: a referrer at 32767 gives 32767 again,
// not a negative depth.
std::int16_t saturatedDepth(int depth)
{
    return static_cast<std::int16_t>(std::min(depth, static_cast<int>(std::numeric_limits<std::int16_t>::max())));
}

} // namespace

void LinkRecord::TextLock::lock() noexcept
{
    // exchange returns the old value, so the loop runs until this thread is the one that turned
    // false into true; acquire makes the text written under the lock visible here.
    for (int spins = 0; m_held.exchange(true, std::memory_order_acquire); ++spins) {
        if (spins >= SpinsBeforeYield)
            std::this_thread::yield();
    }
}

LinkRecord::LinkRecord(const CrawlContext& context)
    : m_context(context),
      m_serial(g_nextSerial.fetch_add(1, std::memory_order_relaxed)),
      m_retriesLeft(static_cast<std::int16_t>(context.retryCount))
{
}

LinkRecord::~LinkRecord() = default;

bool LinkRecord::initialise(const LinkRecord* referrer, std::string_view resolvedUrl, std::uint32_t addFlags)
{
    // Depth counts pages away from the root: what a page embeds is shown as part of it, so
    // it sits at the page's own depth.
    const bool embedded = (addFlags & LinkFlag::Embedded) != 0;
    // A page at depth 2 gives its links depth 3 and its embedded pictures depth 2; a record
    // without referrer is a root at 0.
    m_depth = referrer ? saturatedDepth(referrer->depth() + (embedded ? 0 : 1)) : std::int16_t{0};
    // 80 stands only until setUrl stores the parsed port.
    m_port.store(80, std::memory_order_relaxed);
    m_state.store(LinkState::Pending, std::memory_order_relaxed);
    m_retriesLeft.store(static_cast<std::int16_t>(m_context.retryCount), std::memory_order_relaxed);
    m_kind.store(LinkKind::Unknown, std::memory_order_relaxed);
    m_bytesRead.store(0, std::memory_order_relaxed);
    m_contentLength.store(0, std::memory_order_relaxed);
    m_startTick.store(0, std::memory_order_relaxed);
    m_elapsed.store(0, std::memory_order_relaxed);
    m_serverModified.store(FileTime{}, std::memory_order_relaxed);
    m_localModified.store(FileTime{}, std::memory_order_relaxed);
    // Included is always set, whatever addFlags hold.
    m_flags.store(LinkFlag::Included | addFlags, std::memory_order_relaxed);
    m_pendingCount.store(0, std::memory_order_relaxed);
    m_noFollow.store(false, std::memory_order_relaxed);
    {
        std::lock_guard lock(m_textLock);
        // A record made a root again keeps nothing of what its last fetch said.
        m_title.assign({});
        m_info.assign({});
        m_contentType.assign({});
        m_baseHref.assign({});
        m_url.assign({});
        m_foundUrl.assign({});
        // The authorization is not emptied but set to the crawl's own credential.
        m_authorization.assign(m_context.credential);
        m_hasIfModifiedSince = false;
    }
    // A user name and password in the URL never go into the record: they would show in
    // the views and the log, and go out as the Referer of every link found.
    const std::string given = WithoutUrlCredential(resolvedUrl);
    // On false the fields stay reset and the URL empty.
    if (!setUrl(given))
        return false;
    // The found text is kept apart only when parsing changed it (a scheme put in front).
    std::lock_guard lock(m_textLock);
    if (m_url.view() != given)
        m_foundUrl.assign(given);
    return true;
}

bool LinkRecord::setUrl(std::string_view text)
{
    // Only a text that names no other scheme gets a scheme put in front: "mailto:a@b"
    // would otherwise become a user name at host "b".
    std::string candidate(text);
    std::optional<UrlParts> parts = ParseUrl(candidate);
    if (!parts && !NamedScheme(text)) {
        for (const std::string_view prefix : {HttpPrefix, HttpsPrefix}) {
            candidate = std::string(prefix) + std::string(text);
            parts = ParseUrl(candidate);
            if (parts)
                break;
        }
    }
    // Any scheme but http and https is refused, and the record is left as it was.
    if (!parts || !(equalsIgnoringCase(parts->scheme, "http") || equalsIgnoringCase(parts->scheme, "https")))
        return false;
    // "HTTPS://h/" is the same URL as "https://h/": one record, and a secure connection.
    if (const std::size_t length = parts->scheme.size(); candidate.size() > length && candidate[length] == ':'
        && equalsIgnoringCase(candidate.substr(0, length), parts->scheme))
        candidate.replace(0, length, parts->scheme);
    // setUrl is also called apart from initialise, so the credential is removed here as well.
    candidate = WithoutUrlCredential(candidate);

    {
        std::lock_guard lock(m_textLock);
        if (m_foundUrl.empty())
            m_foundUrl = CompactText(m_url.view()); // keep the first URL before it changes
        m_url.assign(candidate);
        if (m_foundUrl.view() == m_url.view())
            m_foundUrl.assign({});
        m_host.assign(parts->host);
        m_object.assign(parts->object);
    }
    m_port.store(parts->port, std::memory_order_relaxed);
    // -1 means unknown: the host may have changed, so serverDepth computes it again when next
    // asked.
    m_serverDepth.store(-1, std::memory_order_relaxed);
    // A URL without a usable name keeps the path it had; the URL itself is still good.
    (void)BuildLocalPath(*this, SiteFolderName(parts->scheme, parts->host, parts->port) + parts->object);
    return true;
}

// Fills the fixed inline bytes first; the first part that does not fit moves what was written into
// overflow, and every later part goes there. The returned view points into buffer, which must
// outlive it.
std::string_view LinkRecord::labelInto(LabelBuffer& buffer) const
{
    std::size_t used = 0;
    bool inlineFits = true;
    const auto append = [&](std::string_view part) {
        if (inlineFits && used + part.size() <= buffer.bytes.size()) {
            part.copy(buffer.bytes.data() + used, part.size());
            used += part.size();
            return;
        }
        if (inlineFits) {
            buffer.overflow.assign(buffer.bytes.data(), used);
            inlineFits = false;
        }
        buffer.overflow += part;
    };
    {
        std::lock_guard lock(m_textLock);
        // The title is used only when titles are shown and one is known; otherwise host and object
        // are joined.
        if (m_context.showLinkTitles.load(std::memory_order_relaxed) && !m_title.empty()) {
            append(m_title.view());
        } else {
            append(m_host.view());
            append(m_object.view());
        }
    }
    if (inlineFits && used == 0)
        append(NoUrlLabel);
    const std::int32_t pending = pendingCount();
    // A record with pending links gets their count, e.g. "Home" with 3 becomes "Home (3)".
    if (pending >= 1) {
        char count[24];
        const int length = std::snprintf(count, sizeof count, " (%ld)", static_cast<long>(pending));
        append(std::string_view(count, static_cast<std::size_t>(length)));
    }
    return inlineFits ? std::string_view(buffer.bytes.data(), used) : std::string_view(buffer.overflow);
}

std::string LinkRecord::label() const
{
    LabelBuffer buffer;
    return std::string(labelInto(buffer));
}

// Nodes that are not LinkRecords fall back to the base order. Records sort by kind first, then by
// label.
bool LinkRecord::sortsAfter(const TreeNode& other) const
{
    const auto* record = dynamic_cast<const LinkRecord*>(&other);
    if (!record)
        return TreeNode::sortsAfter(other);
    const LinkKind mine = kind();
    const LinkKind theirs = record->kind();
    if (mine != theirs)
        return mine > theirs;
    LabelBuffer myLabel;
    LabelBuffer otherLabel;
    // Each labelInto takes only its own record's lock and releases it before returning, so two
    // text locks are never held at once.
    return labelSortsAfter(labelInto(myLabel), record->labelInto(otherLabel));
}

bool LinkRecord::visible() const
{
    return m_context.showAllLinks.load(std::memory_order_relaxed) || !hasFlags(LinkFlag::Excluded);
}

int LinkRecord::overlayIndex() const
{
    const std::uint32_t bits = flags();
    // Skipped covers not included, excluded and unchanged alike; only otherwise does the state
    // decide.
    if (!(bits & LinkFlag::Included) || (bits & (LinkFlag::Excluded | LinkFlag::Unchanged)))
        return LinkOverlay::Skipped;
    switch (state()) {
    case LinkState::Complete:
        return LinkOverlay::Complete;
    case LinkState::Failed:
        return LinkOverlay::Failed;
    default:
        return LinkOverlay::None;
    }
}

std::string_view LinkRecord::statusText() const
{
    const std::uint32_t bits = flags();
    if (!(bits & LinkFlag::Included) || (bits & LinkFlag::Excluded))
        return "Skipped";
    if (bits & LinkFlag::Unchanged)
        return "Unchanged";
    // Redirected has no text and gives an empty view.
    switch (state()) {
    case LinkState::Pending:
        return "Pending";
    case LinkState::Reading:
        return "Reading";
    case LinkState::Complete:
        return "Complete";
    case LinkState::Failed:
        return "Failed";
    case LinkState::Redirected:
        break;
    }
    return {};
}

std::string LinkRecord::displayPath() const
{
    std::string path = object();
    // Each of '?', '#' and '@' cuts the path at its first place: "/a/b?x#y" gives "/a/b".
    for (const char cut : {'?', '#', '@'}) {
        const std::size_t at = path.find(cut);
        if (at != std::string::npos)
            path.erase(at);
    }
    return path;
}

std::uint64_t LinkRecord::percentRead() const
{
    const std::uint64_t total = contentLength();
    // An unknown length of 0 reads as 0%, which also keeps the division below from being by zero.
    if (total == 0)
        return 0;
    const std::uint64_t read = bytesRead();
    constexpr std::uint64_t safeFactor = std::numeric_limits<std::uint64_t>::max() / 100;
    // Plain case: 50 of 200 bytes gives 50 * 100 / 200 = 25.
    if (read <= safeFactor)
        return read * 100 / total;
    // Past 180 PB the product would wrap: whole multiples first, then the remainder.
    const std::uint64_t remainder = read % total;
    // When total is itself too large to multiply the remainder by 100, the remainder is divided by
    // a hundredth of the total instead.
    const std::uint64_t part = total <= safeFactor ? remainder * 100 / total : remainder / (total / 100);
    return read / total * 100 + part;
}

bool LinkRecord::shouldFetch() const
{
    const std::uint32_t bits = flags();
    const LinkState current = state();
    return (bits & LinkFlag::Included) && !(bits & LinkFlag::Excluded)
        && (current == LinkState::Pending || current == LinkState::Reading);
}

// Counts how often the host changes on the way from the root: a root is 0 and each record whose
// host differs from its parent's adds one, so hosts h1, h1, h2 down a chain give 0, 0, 1.
int LinkRecord::serverDepth() const
{
    const int cached = m_serverDepth.load(std::memory_order_relaxed);
    if (cached >= 0)
        return cached;
    // Walk up to the nearest record that knows its depth, then fill in on the way down:
    // a recursive walk could run out of stack on a very deep tree.
    std::vector<const LinkRecord*> chain;
    const LinkRecord* at = this;
    int depth = 0;
    while (at) {
        const int known = at->m_serverDepth.load(std::memory_order_relaxed);
        if (known >= 0) {
            depth = known;
            break;
        }
        chain.push_back(at);
        at = at->parentRecord();
    }
    // From the record nearest the known depth down to this one, each gets its depth stored, so
    // later calls on any of them return at once.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const LinkRecord* record = *it;
        const LinkRecord* parent = record->parentRecord();
        if (!parent)
            depth = 0;
        else if (parent->host() != record->host())
            depth = std::min(depth + 1, static_cast<int>(std::numeric_limits<std::int16_t>::max()));
        record->m_serverDepth.store(static_cast<std::int16_t>(depth), std::memory_order_relaxed);
    }
    return depth;
}

void LinkRecord::adjustPendingCount(int delta)
{
    // Every ancestor gets the same change, so a record's count includes those of all its
    // descendants, as its label shows.
    for (LinkRecord* at = this; at; at = at->parentRecord())
        at->m_pendingCount.fetch_add(delta, std::memory_order_relaxed);
}

void LinkRecord::setIncludedRecursive(bool included)
{
    // An explicit stack instead of recursion; only children that are LinkRecords are changed and
    // followed.
    std::vector<LinkRecord*> todo{this};
    while (!todo.empty()) {
        LinkRecord* record = todo.back();
        todo.pop_back();
        if (included)
            record->addFlags(LinkFlag::Included);
        else
            record->clearFlags(LinkFlag::Included);
        for (TreeNode* child : record->children()) {
            if (auto* childRecord = dynamic_cast<LinkRecord*>(child))
                todo.push_back(childRecord);
        }
    }
}

LinkRecord* LinkRecord::parentRecord() const
{
    return static_cast<LinkRecord*>(parent());
}

LinkRecord* LinkRecord::childRecord(std::size_t index) const
{
    return static_cast<LinkRecord*>(childAt(index));
}

std::string LinkRecord::readText(const CompactText& field) const
{
    // A copy taken under the lock, so a reader never sees a field half written.
    std::lock_guard lock(m_textLock);
    return field.str();
}

void LinkRecord::writeText(CompactText& field, std::string_view text)
{
    // Allocating outside the lock keeps the spin short for the other threads.
    CompactText fresh(text); // allocated before the lock is taken
    std::lock_guard lock(m_textLock);
    field = std::move(fresh);
}

std::string LinkRecord::url() const
{
    return readText(m_url);
}
std::string LinkRecord::host() const
{
    return readText(m_host);
}
std::string LinkRecord::object() const
{
    return readText(m_object);
}
std::string LinkRecord::info() const
{
    return readText(m_info);
}
std::string LinkRecord::contentType() const
{
    return readText(m_contentType);
}
std::string LinkRecord::baseHref() const
{
    return readText(m_baseHref);
}
std::string LinkRecord::localPath() const
{
    return readText(m_localPath);
}
std::string LinkRecord::title() const
{
    return readText(m_title);
}
std::string LinkRecord::authorization() const
{
    return readText(m_authorization);
}

void LinkRecord::setInfo(std::string_view text)
{
    writeText(m_info, text);
}
void LinkRecord::setContentType(std::string_view text)
{
    writeText(m_contentType, text);
}
void LinkRecord::setBaseHref(std::string_view text)
{
    writeText(m_baseHref, text);
}
void LinkRecord::setLocalPath(std::string_view text)
{
    writeText(m_localPath, text);
}
void LinkRecord::setTitle(std::string_view text)
{
    writeText(m_title, text);
}
void LinkRecord::setAuthorization(std::string_view text)
{
    writeText(m_authorization, text);
}

std::string LinkRecord::foundUrl() const
{
    std::lock_guard lock(m_textLock);
    // With no separate found text, the found URL is the URL itself.
    return m_foundUrl.empty() ? m_url.str() : m_foundUrl.str();
}

std::optional<FileTime> LinkRecord::ifModifiedSince() const
{
    std::lock_guard lock(m_textLock);
    if (!m_hasIfModifiedSince)
        return std::nullopt;
    return m_ifModifiedSince;
}

void LinkRecord::setIfModifiedSince(std::optional<FileTime> when)
{
    std::lock_guard lock(m_textLock);
    // The absence is kept as a flag beside a zeroed time.
    m_hasIfModifiedSince = when.has_value();
    m_ifModifiedSince = when.value_or(FileTime{});
}

// Returns the text before the first colon when it starts with a letter and holds only letters,
// digits, '+', '-' and '.': "mailto:a@b" gives "mailto". A digit right after the colon marks a
// port ("localhost:80"), and text without a colon names no scheme.
std::optional<std::string_view> NamedScheme(std::string_view text)
{
    if (text.empty() || !std::isalpha(static_cast<unsigned char>(text.front())))
        return std::nullopt;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == ':') {
            if (i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1])))
                return std::nullopt;
            return text.substr(0, i);
        }
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return std::nullopt;
    }
    return std::nullopt;
}

} // namespace vorrabine
