#pragma once

#include "output/cdxj_index.h"
#include "output/cdxj_reader.h"
#include "output/wacz_package.h"
#include "platform/exchange_recorder.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vorrabine {

class GzipMember;

// What the archive's first record says of the crawl.
struct WarcCrawlInfo {
    std::string software; // "Vorrabine 0.1.0"
    std::string rootUrl;
    std::string robots; // the robots policy: "obey (standard reading)"
    std::string userAgent;
};

// One exchange, taken down and ready to be written.
struct CapturedExchange {
    std::string url;
    std::chrono::system_clock::time_point time;
    std::string request;         // request line and headers as sent; empty: none went out
    std::string responseHeaders; // status line and headers as received; empty: no answer
    std::string ipAddress;
    int status = 0;
    bool complete = false;     // the body came to its end
    std::string headersDigest; // of responseHeaders alone
    std::string blockDigest;   // of responseHeaders and the body
    std::string payloadDigest; // of the body
    std::uint64_t bodySize = 0;
    // The response block (headers, body, record end) compressed, for a response record.
    GzipMember* block = nullptr;
};

// Writes a crawl's exchanges as a web archive (WARC 1.1): one gzip member per record, so
// any record reads from its offset; a new file once one passes the roll-over size
// (NAME-00001.warc.gz, ...). Workers compress their records themselves and only append
// the finished member under the lock. Each file is created new, never appended to: a
// crash leaves every record written before it readable, and the next run starts afresh.
// At the end, the index of the captures (NAME.cdxj) is written beside the first file.
class WarcWriter : public ExchangeRecorder, public std::enable_shared_from_this<WarcWriter> {
public:
    static constexpr std::uint64_t DefaultRollOverBytes = 1024ull * 1024 * 1024;
    static constexpr int MaxFileNumber = 99999;
    static constexpr std::string_view RevisitIdentical =
        "http://netpreserve.org/warc/1.1/revisit/identical-payload-digest";
    static constexpr std::string_view RevisitNotModified =
        "http://netpreserve.org/warc/1.1/revisit/server-not-modified";

    // Opens the archive at path ("<folder>/site.warc.gz"); a file of that name that exists
    // already is left alone and the next numbered name taken. Null when no file can be
    // created, with the reason in the log.
    [[nodiscard]] static std::shared_ptr<WarcWriter> open(const std::string& path, WarcCrawlInfo info,
                                                          std::uint64_t rollOverBytes = DefaultRollOverBytes);
    ~WarcWriter() override;

    [[nodiscard]] std::unique_ptr<ExchangeCapture> newCapture() override;

    // Writes the records of one exchange; safe to call from any worker.
    void write(const CapturedExchange& exchange);
    // Captures of earlier crawls, which a "not modified" answer for the same URL refers to
    // when this run has none of its own (the latest of a URL counts).
    void rememberIndexed(const std::vector<IndexedCapture>& captures);

    // Closes the file and writes the index; false when the index could not be written.
    [[nodiscard]] bool finish();

    // The files written so far, the first one first.
    std::vector<std::string> files() const;
    std::string indexPath() const;
    // The pages captured whole (HTML answered with 200), each once, in the order written;
    // without titles.
    std::vector<WaczPage> pages() const;

private:
    struct Capture {
        std::string recordId;
        std::string date;
        std::string payloadDigest;
        std::string url;
    };

    WarcWriter(std::string stem, std::string extension, WarcCrawlInfo info, std::uint64_t rollOverBytes);
    [[nodiscard]] bool openNextFile();
    [[nodiscard]] bool append(std::string_view bytes);
    void failWith(const std::string& what);

    const std::string m_stem;      // the path without ".warc.gz"
    const std::string m_extension; // ".warc.gz", or "" for a name without it
    const WarcCrawlInfo m_info;
    const std::uint64_t m_rollOverBytes;

    mutable std::mutex m_lock;
    int m_fd = -1;
    int m_fileNumber = -1;
    std::string m_fileName; // of the file at hand, without its folder
    std::uint64_t m_fileSize = 0;
    std::uint64_t m_infoSize = 0; // of the warcinfo record that opens each file
    bool m_failed = false;
    std::vector<std::string> m_files;
    // Beside the first file, named after it: a later run that took the next free name
    // keeps the index of an earlier one.
    std::string m_indexPath;
    std::vector<CdxjEntry> m_index;
    // Each capture held once; the lookups' keys are views of its own texts.
    std::deque<Capture> m_captures;
    std::unordered_map<std::string_view, const Capture*> m_byUrl;
    std::unordered_map<std::string_view, const Capture*> m_byPayload;
    std::unordered_map<std::string, IndexedCapture> m_indexed; // by URL
};

} // namespace vorrabine
