#pragma once

#include "crawl/crawl_stats.h"
#include "crawl/link_record.h"
#include "crawl/output_file.h"
#include "crawl/page_link_store.h"
#include "crawl/page_links.h"
#include "platform/http_error.h"
#include "platform/http_request.h"
#include "platform/render_protocol.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace vorrabine {

class CrawlController;
class DownloadThread;
class HttpConnection;
class LinkSink;
struct Settings;

// A network call of the download step that failed: carried up to the step as an
// exception and turned there into a retry, a log entry and a failed link.
struct NetworkFailure {
    InternetError error;
};

// The processing of one record by one worker: the filter check, robots.txt, the request
// with its status handling, redirects and retries, the choice between a fresh download,
// a resumed partial copy and the unchanged local copy, the reading loop through the
// right scanner, and the outcome in the record, the statistics, the log and the views.
class DownloadStep {
public:
    DownloadStep(CrawlController& controller, DownloadThread& worker, LinkRecord& record, HttpConnection& connection);
    ~DownloadStep();
    DownloadStep(const DownloadStep&) = delete;
    DownloadStep& operator=(const DownloadStep&) = delete;

    // True on success, and also when the record was sent back to the queue (a redirect or
    // a retry); false when the record failed and belongs in the resume list.
    [[nodiscard]] bool run();

private:
    // The request (request_step.cpp).
    [[nodiscard]] bool robotsAllowed();
    [[nodiscard]] bool request();
    void openRequest();
    [[nodiscard]] bool acceptResponse(int status);
    void adoptCanonicalUrl();
    void decideKind();
    // Pages and style sheets get a name that opens as such from disk.
    void nameToOpenAsPage();
    void redirect();
    // Remembers a redirect to another record's URL, unless that record redirected, maybe
    // through others, back to this one: then every record of the loop fails with its
    // line and the answer is true.
    bool redirectLoop(const std::string& oldUrl, const std::string& target);
    // Pages may already point at the local name the record had before its URL changed.
    void keepOldLocalName(LinkRecord& record, const std::string& oldLocalPath);
    bool retry(const char* message);
    // The pause a 429 or 503 asks for with its Retry-After header, logged; zero for none.
    std::chrono::milliseconds backOff(int status);
    // Queues the record again after a 500, 502 or 504, with a growing pause; false once
    // it has been asked for often enough, and it fails with its status line.
    [[nodiscard]] bool retryServerError(int status);
    // Whether a local copy exists whose size the response may be compared with.
    bool hasLocalCopy() const;
    void statusLine(int status);
    void showProgress();

    // The object (download_step.cpp).
    [[nodiscard]] bool processObject();
    // Whether the object is saved to a local copy at all.
    bool savesCopy() const;
    [[nodiscard]] bool openOutputFile();
    // Takes the links of an unchanged page or style sheet from the list when they were
    // found in its copy as it is now, so that the copy need not be opened; false when it
    // must be read as usual.
    bool takeKeptLinks();
    // Hands a large object to GetRight instead of reading it; true when GetRight took it.
    [[nodiscard]] bool handToGetRight();
    void closeOutputFile();
    // The local copy could not be opened or written: the link fails with the system's
    // reason, the copy is removed, and a full or read-only disk stops the crawl. False.
    [[nodiscard]] bool writeFailed();
    void afterSaving();
    bool timesAgree() const;
    // What the response says identifies the version sent (its entity tag, else its date).
    std::string responseVersion() const;

    // The readers (object_reader.cpp).
    [[nodiscard]] bool readBody(bool resume);
    [[nodiscard]] bool readBinary(bool resume);
    [[nodiscard]] bool readPage(bool resume);
    [[nodiscard]] bool readFlash();
    [[nodiscard]] bool readOctetStream(const std::string& head);
    [[nodiscard]] bool afterBlock(std::size_t bytes);
    // Body bytes into the local file; a failed write fails the record.
    [[nodiscard]] bool writeOut(std::string_view bytes);
    // Past the size limits (a decompression bomb, say) the record fails, logged, and its
    // file is removed.
    [[nodiscard]] bool bodyTooLarge();
    // Adds the bytes that crossed the network since the last call to the statistics.
    void countNetworkBytes();
    std::size_t readNetwork(char* buffer, std::size_t size);
    void finishTransfer();

    void networkFailure(const InternetError& error);
    // Keeps the links a scan of the page found, for the next crawl (see PageLinkStore).
    void keepLinks();
    // The outcome for the update report, once the step has ended.
    void noteUpdateOutcome();

    // The root's sitemaps (sitemap_step.cpp): their pages become links of the root.
    void readSitemaps();

    // Rendering (render_step.cpp).
    // Whether the page may be handed to the renderer once read: the setting allows it
    // and the page comes fresh from the network.
    bool mayRender() const;
    // The whole body, read block by block; false when a check ended the read.
    [[nodiscard]] bool readWhole(std::string& body);
    enum class RenderOutcome : std::uint8_t {
        Rendered,  // body is the rendered document
        AsFetched, // not rendered (not needed, or failed, logged): body stays as fetched
        Stopped,   // the crawl stopped while the page rendered: it is not saved
    };
    // Renders the page when the setting asks for it: body becomes the rendered document
    // and the answer keeps the URLs the page asked for.
    RenderOutcome render(std::string& body, RenderAnswer& answer);
    // The URLs the rendered page asked for and put on its history, as links of the page.
    static void registerRendered(LinkSink& sink, const RenderAnswer& answer);

    CrawlController& m_controller;
    DownloadThread& m_worker;
    LinkRecord& m_record;
    HttpConnection& m_connection;
    const Settings& m_settings;
    std::unique_ptr<HttpRequest> m_request;
    OutputFile m_output;
    // Set by a redirect or a retry: the record is queued again when the step ends,
    // after the pause the server asked for.
    bool m_requeue = false;
    std::chrono::milliseconds m_requeueDelay{0};
    // The request's network bytes already in the statistics.
    std::uint64_t m_networkBytesCounted = 0;
    // The body's network transfer on the crawl's transfer clock.
    TransferTiming m_transferTiming;
    // Set by a redirect to a URL that another record already stands for.
    bool m_redirectedToKnown = false;
    // Bytes of the body go into the local file and the read has not reached its end.
    bool m_writingBody = false;
    // robots.txt refused the record: it fails by rule, not by fault.
    bool m_refusedByRule = false;
    // The record had a local copy from an earlier crawl when its step began.
    bool m_hadCopy = false;
    // The status of the last answer; 0 before one came.
    int m_status = 0;
    // The copy holds the page as the renderer saw it.
    bool m_rendered = false;
    // What a whole scan of the page found (or what an earlier crawl kept of it), kept for
    // the next crawl once its copy m_linksPath is closed.
    std::optional<PageLinks> m_scannedLinks;
    std::string m_linksPath;
    // An unchanged page whose links come from the list without its copy being opened:
    // the links until the page is read, and the copy's stamp, which stays as it was.
    std::optional<PageLinks> m_keptLinks;
    std::optional<CopyStamp> m_untouchedStamp;
};

// Whether a connection failure for this record stops the whole crawl: only when it
// concerns the root's own server and port. Any other unreachable server fails its own
// links and the crawl goes on.
bool ConnectionFailureStopsCrawl(CrawlController& controller, const LinkRecord& record);

// "Status: HTTP_STATUS_NOT_FOUND - http://h/x" for 404; ", %ld" with the class for codes
// without a name.
std::string StatusLineText(int status, const std::string& url);

// The text of a network error as it may stand in a record's information column:
// control characters become spaces.
std::string PrintableText(std::string_view text);

} // namespace vorrabine
