/*
 * Writes a crawl's WARC files and their CDXJ index. open creates the first file with a warcinfo
 * record, and newCapture gives each connection a WarcCapture that calls write when an exchange
 * ends. write turns an exchange into a request record plus a response or revisit record, rolls
 * over to a new file when rollOverBytes would be passed, and adds an index entry. The open file,
 * the sizes, the index and the lookups of earlier captures are guarded by m_lock. finish closes
 * the file and writes the index, after which files, pages and indexPath report what was written.
 */
#include "output/warc_writer.h"

#include "output/gzip_member.h"
#include "output/log.h"
#include "output/sha1_digest.h"
#include "output/warc_capture.h"
#include "output/warc_record.h"
#include "platform/error_text.h"
#include "platform/http_headers.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace vorrabine {
namespace {

constexpr std::string_view ArchiveExtension = ".warc.gz";
constexpr std::string_view RequestType = "application/http;msgtype=request";
constexpr std::string_view ResponseType = "application/http;msgtype=response";
constexpr std::string_view RevisitMime = "warc/revisit";
constexpr int StatusNotModified = 304;
constexpr mode_t ArchiveMode = 0644;

std::string baseName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "text/html" of "text/html; charset=utf-8".
std::string mimeOf(std::string_view headers)
{
    std::string type = FindResponseHeader(headers, "Content-Type").value_or("");
    // Cuts at the first ';' and trims trailing blanks, so "text/html; charset=utf-8" gives
    // "text/html".
    type = type.substr(0, type.find(';'));
    while (!type.empty() && (type.back() == ' ' || type.back() == '\t'))
        type.pop_back();
    return type;
}

std::string digestOf(std::string_view bytes)
{
    Sha1Digest digest;
    digest.add(bytes);
    return digest.finish();
}

} // namespace

std::shared_ptr<WarcWriter> WarcWriter::open(const std::string& path, WarcCrawlInfo info, std::uint64_t rollOverBytes)
{
    // A path ending in ".warc.gz" keeps that extension after any number; any other path becomes
    // the whole stem, with no extension.
    const bool named = path.ends_with(ArchiveExtension);
    std::string stem = named ? path.substr(0, path.size() - ArchiveExtension.size()) : path;
    // Built as a shared_ptr because newCapture relies on shared_from_this.
    std::shared_ptr<WarcWriter> writer(
        new WarcWriter(std::move(stem), named ? std::string(ArchiveExtension) : "", std::move(info), rollOverBytes));
    // openNextFile is otherwise reached only from write, where m_lock is held, so it is held here
    // as well.
    std::lock_guard lock(writer->m_lock);
    if (!writer->openNextFile())
        return nullptr;
    return writer;
}

WarcWriter::WarcWriter(std::string stem, std::string extension, WarcCrawlInfo info, std::uint64_t rollOverBytes)
    : m_stem(std::move(stem)),
      m_extension(std::move(extension)),
      m_info(std::move(info)),
      m_rollOverBytes(rollOverBytes)
{
}

WarcWriter::~WarcWriter()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::unique_ptr<ExchangeCapture> WarcWriter::newCapture()
{
    // Each capture keeps the writer alive through its shared pointer.
    return std::make_unique<WarcCapture>(shared_from_this());
}

bool WarcWriter::openNextFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    // A name taken already (an earlier run, a file cut short by a crash) is skipped, never
    // appended to.
    while (m_fd < 0 && m_fileNumber < MaxFileNumber) {
        ++m_fileNumber;
        std::string path = m_stem + m_extension;
        if (m_fileNumber > 0) {
            char number[16];
            // With stem "crawl" and extension ".warc.gz", number 3 gives "crawl-00003.warc.gz".
            std::snprintf(number, sizeof number, "-%05d", m_fileNumber);
            path = m_stem + number + m_extension;
        }
        m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, ArchiveMode);
        if (m_fd >= 0) {
            // The index is named after the first file created, without its extension, plus
            // ".cdxj".
            if (m_files.empty())
                m_indexPath = (m_extension.empty() ? path : path.substr(0, path.size() - m_extension.size())) + ".cdxj";
            m_files.push_back(path);
            m_fileName = baseName(path);
        } else if (errno != EEXIST) {
            failWith("Cannot create the web archive " + path + ": " + ErrorText(errno));
            return false;
        }
    }
    if (m_fd < 0) {
        failWith("Cannot create the web archive " + m_stem + m_extension + ": every numbered name is taken");
        return false;
    }
    m_fileSize = 0;

    // Every file starts with a warcinfo record describing the crawl, and these fields are its
    // block.
    std::string fields = "software: " + m_info.software + "\r\n";
    fields += "format: WARC File Format 1.1\r\n";
    fields += "conformsTo: http://iipc.github.io/warc-specifications/specifications/warc-format/warc-1.1/\r\n";
    fields += "root: " + m_info.rootUrl + "\r\n";
    fields += "robots: " + m_info.robots + "\r\n";
    fields += "http-header-user-agent: " + m_info.userAgent + "\r\n";
    const WarcFields head = {
        {"WARC-Type", "warcinfo"},
        {"WARC-Record-ID", NewWarcRecordId()},
        {"WARC-Date", WarcDate(std::chrono::system_clock::now())},
        {"WARC-Filename", m_fileName},
        {"WARC-Block-Digest", digestOf(fields)},
        {"Content-Type", "application/warc-fields"},
    };
    const std::string record = WarcRecordHead(head, fields.size()) + fields + std::string(WarcRecordEnd);
    if (!append(GzipMember::storedMember(record)))
        return false;
    // Records how much of the file the warcinfo takes, so rollover can recognise a file that holds
    // no exchange yet.
    m_infoSize = m_fileSize;
    return true;
}

bool WarcWriter::append(std::string_view bytes)
{
    if (!WriteAll(m_fd, bytes)) {
        failWith("Cannot write the web archive " + m_files.back() + ": " + ErrorText(errno));
        return false;
    }
    // m_fileSize is the running end offset used for index offsets and for rollover.
    m_fileSize += bytes.size();
    return true;
}

void WarcWriter::failWith(const std::string& what)
{
    // Said once: the copy goes on without the archive.
    if (!m_failed)
        Log(what + " - the download goes on without it");
    m_failed = true;
}

void WarcWriter::rememberIndexed(const std::vector<IndexedCapture>& captures)
{
    std::lock_guard lock(m_lock);
    for (const IndexedCapture& capture : captures) {
        // For a URL listed more than once, the capture with the greater timestamp, compared as
        // text, is kept.
        auto [at, added] = m_indexed.try_emplace(capture.url, capture);
        if (!added && at->second.timestamp < capture.timestamp)
            at->second = capture;
    }
}

void WarcWriter::write(const CapturedExchange& exchange)
{
    if (exchange.request.empty() && exchange.responseHeaders.empty())
        return;
    // Both ids are made up front because each record names the other in WARC-Concurrent-To.
    const std::string requestId = NewWarcRecordId();
    const std::string responseId = NewWarcRecordId();
    const std::string date = WarcDate(exchange.time);
    const bool answered = !exchange.responseHeaders.empty();

    std::string requestMember;
    // The request member is digested and built before the lock is taken, so other connections are
    // not held up by it.
    if (!exchange.request.empty()) {
        WarcFields head = {
            {"WARC-Type", "request"},
            {"WARC-Record-ID", requestId},
            {"WARC-Date", date},
            {"WARC-Target-URI", exchange.url},
        };
        if (answered)
            head.emplace_back("WARC-Concurrent-To", responseId);
        head.emplace_back("WARC-Block-Digest", digestOf(exchange.request));
        head.emplace_back("Content-Type", std::string(RequestType));
        requestMember = GzipMember::storedMember(WarcRecordHead(head, exchange.request.size()) + exchange.request
                                                 + std::string(WarcRecordEnd));
    }

    std::lock_guard lock(m_lock);
    // After a failure or after finish, nothing more is written.
    if (m_failed)
        return;

    WarcFields head = {
        {"WARC-Type", "response"},
        {"WARC-Record-ID", responseId},
        {"WARC-Date", date},
        {"WARC-Target-URI", exchange.url},
    };
    if (!exchange.ipAddress.empty())
        head.emplace_back("WARC-IP-Address", exchange.ipAddress);
    if (!exchange.request.empty())
        head.emplace_back("WARC-Concurrent-To", requestId);

    // A revisit stands in for a body the archive holds already: the server said it has
    // not changed (304), or this run wrote the very same bytes before. An earlier crawl's
    // capture is known by its index: its URL, time and digest, not its record's id.
    const Capture* earlier = nullptr;
    const IndexedCapture* indexed = nullptr;
    std::string_view profile;
    // A 304 refers first to this run's latest capture of the URL, then to the earlier crawl's
    // index; with neither, it is still written as a revisit with no reference.
    if (answered && exchange.status == StatusNotModified) {
        profile = RevisitNotModified;
        if (auto found = m_byUrl.find(exchange.url); found != m_byUrl.end())
            earlier = found->second;
        else if (auto known = m_indexed.find(exchange.url); known != m_indexed.end())
            indexed = &known->second;
    } else if (answered && exchange.complete && exchange.bodySize > 0) {
        if (auto found = m_byPayload.find(exchange.payloadDigest); found != m_byPayload.end()) {
            profile = RevisitIdentical;
            earlier = found->second;
        }
    }

    std::string responseMember;
    std::uint64_t responseSize = 0;
    std::string responseHead;
    if (!profile.empty()) {
        // head[0] is the WARC-Type field set above.
        head[0].second = "revisit";
        head.emplace_back("WARC-Profile", std::string(profile));
        if (earlier) {
            head.emplace_back("WARC-Refers-To", earlier->recordId);
            head.emplace_back("WARC-Refers-To-Target-URI", earlier->url);
            head.emplace_back("WARC-Refers-To-Date", earlier->date);
        } else if (indexed) {
            head.emplace_back("WARC-Refers-To-Target-URI", indexed->url);
            head.emplace_back("WARC-Refers-To-Date", WarcDateOfTimestamp(indexed->timestamp));
        }
        // A revisit's block is the response headers alone, so its block digest is the one taken
        // after the headers.
        head.emplace_back("WARC-Block-Digest", exchange.headersDigest);
        if (earlier)
            head.emplace_back("WARC-Payload-Digest", earlier->payloadDigest);
        else if (indexed && !indexed->digest.empty())
            head.emplace_back("WARC-Payload-Digest", indexed->digest);
        head.emplace_back("Content-Type", std::string(ResponseType));
        responseMember = GzipMember::storedMember(WarcRecordHead(head, exchange.responseHeaders.size())
                                                  + exchange.responseHeaders + std::string(WarcRecordEnd));
        responseSize = responseMember.size();
    } else if (answered && exchange.block) {
        head.emplace_back("WARC-Block-Digest", exchange.blockDigest);
        head.emplace_back("WARC-Payload-Digest", exchange.payloadDigest);
        if (!exchange.complete)
            head.emplace_back("WARC-Truncated", "disconnect");
        head.emplace_back("Content-Type", std::string(ResponseType));
        responseHead = WarcRecordHead(head, exchange.responseHeaders.size() + exchange.bodySize);
        // The member's size is known before writing, so the rollover check below can use it.
        responseSize = exchange.block->memberSize(responseHead);
    }

    // A file that holds only its warcinfo never rolls over, so one exchange larger than
    // rollOverBytes goes into the current file instead of opening new files without end.
    if (m_fileSize > m_infoSize && m_fileSize + requestMember.size() + responseSize > m_rollOverBytes
        && !openNextFile())
        return;
    // The request and its response go out in one write.
    const std::uint64_t offset = m_fileSize + requestMember.size();
    const bool written = responseHead.empty() ? WriteAll(m_fd, {requestMember, responseMember})
                                              : exchange.block->writeTo(m_fd, requestMember, responseHead);
    if (!written) {
        failWith("Cannot write the web archive " + m_files.back() + ": " + ErrorText(errno));
        return;
    }
    m_fileSize = offset + responseSize;
    // A request written without a response gets no index entry.
    if (responseSize == 0)
        return;

    CdxjEntry entry;
    entry.url = exchange.url;
    entry.timestamp = IndexTimestamp(exchange.time);
    // Revisits are indexed as "warc/revisit" and carry a payload digest only when the earlier
    // capture was written in this run.
    entry.mime = profile.empty() ? mimeOf(exchange.responseHeaders) : std::string(RevisitMime);
    entry.status = exchange.status;
    entry.digest = profile.empty() ? exchange.payloadDigest : (earlier ? earlier->payloadDigest : std::string());
    entry.length = responseSize;
    entry.offset = offset;
    entry.filename = m_fileName;
    m_index.push_back(std::move(entry));

    if (profile.empty()) {
        // m_byPayload and m_byUrl hold pointers into m_captures, so its elements must not move as
        // it grows.
        const Capture& capture =
            m_captures.emplace_back(Capture{responseId, date, exchange.payloadDigest, exchange.url});
        // The first capture of a payload stays the target for later identical bodies, while
        // m_byUrl always points at the latest capture of the URL.
        if (exchange.complete && exchange.bodySize > 0)
            m_byPayload.try_emplace(capture.payloadDigest, &capture);
        m_byUrl.insert_or_assign(capture.url, &capture);
    }
}

bool WarcWriter::finish()
{
    std::lock_guard lock(m_lock);
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    // An exchange that ends after this (a worker still letting go) is not written.
    m_failed = true;
    // With no file ever opened, there is nothing to index.
    if (m_files.empty())
        return false;
    if (!WriteCdxjIndex(m_indexPath, m_index)) {
        Log("Cannot write the web archive's index " + m_indexPath);
        return false;
    }
    return true;
}

std::vector<std::string> WarcWriter::files() const
{
    std::lock_guard lock(m_lock);
    // Returned as a copy, so callers need not hold the lock.
    return m_files;
}

std::vector<WaczPage> WarcWriter::pages() const
{
    std::lock_guard lock(m_lock);
    std::vector<WaczPage> pages;
    std::unordered_map<std::string, bool> listed;
    for (const CdxjEntry& entry : m_index) {
        // Only status-200 HTML responses become pages, each URL once, in index order.
        if (entry.status != 200 || entry.mime != "text/html" || !listed.emplace(entry.url, true).second)
            continue;
        // "20261217153000" as "2026-12-17T15:30:00Z".
        const std::string& t = entry.timestamp;
        // Expects the 14-digit form that IndexTimestamp writes.
        const std::string time = t.substr(0, 4) + "-" + t.substr(4, 2) + "-" + t.substr(6, 2) + "T" + t.substr(8, 2)
            + ":" + t.substr(10, 2) + ":" + t.substr(12, 2) + "Z";
        pages.push_back(WaczPage{entry.url, {}, time});
    }
    return pages;
}

std::string WarcWriter::indexPath() const
{
    std::lock_guard lock(m_lock);
    return m_indexPath;
}

} // namespace vorrabine
