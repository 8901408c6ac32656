// The readers of the download step: the body is read block by block from the network or
// the local copy, passed through the scanner of its kind and written to the local file.
#include "crawl/crawl_controller.h"
#include "crawl/css_scanner.h"
#include "crawl/download_step.h"
#include "crawl/download_thread.h"
#include "crawl/html_scanner.h"
#include "crawl/link_tree.h"
#include "crawl/page_link_sink.h"
#include "crawl/page_text.h"
#include "crawl/swf_rewriter.h"
#include "crawl/tick.h"
#include "output/format.h"
#include "output/log.h"

#include <algorithm>
#include <utility>
#include <variant>

namespace vorrabine {
namespace {

// Below this many decoded bytes any compression ratio passes: small pages compress well.
constexpr std::uint64_t DecodedRatioFloor = std::uint64_t{1024} * 1024;

bool StartsWithFws(std::string_view bytes)
{
    return bytes.size() >= 3 && bytes.substr(0, 3) == "FWS";
}

} // namespace

std::size_t DownloadStep::readNetwork(char* buffer, std::size_t size)
{
    if (!m_request)
        return 0;
    // Bytes count as they arrive, and the transfer's time from its first block on, also
    // when the transfer is broken off.
    const bool network = !m_record.hasFlags(LinkFlag::FromCache);
    if (network)
        m_transferTiming.start(m_controller.stats());
    std::optional<std::size_t> got = m_request->read(buffer, size);
    if (network)
        countNetworkBytes();
    if (!got)
        throw NetworkFailure{m_request->lastError()};
    return *got;
}

bool DownloadStep::readBody(bool resume)
{
    // However the read ends, the transfer's time ends with it.
    struct EndTiming {
        TransferTiming& timing;
        ~EndTiming() { timing.stop(); }
    } endTiming{m_transferTiming};
    switch (m_record.kind()) {
    case LinkKind::Css:
    case LinkKind::Html:
        return readPage(resume);
    case LinkKind::Flash:
        return readFlash();
    default:
        return readBinary(resume);
    }
}

// After each block: the record's counters and the checks that may end the read. A local
// copy is read without pauses: the worker's pause after each link spares the servers, and a
// disk needs none.
bool DownloadStep::afterBlock(std::size_t bytes)
{
    m_record.setBytesRead(m_record.bytesRead() + bytes);
    m_record.setElapsed(TickCount() - m_record.startTick());
    ApplyFilterCheck(m_record);
    if (!m_record.shouldFetch() || m_controller.transferMustEnd())
        return false;
    if (bodyTooLarge())
        return false;
    showProgress();
    return true;
}

bool DownloadStep::bodyTooLarge()
{
    const std::uint64_t read = m_record.bytesRead();
    const std::uint64_t came = m_request ? m_request->networkBytes() : 0;
    const std::uint64_t maxBytes = static_cast<std::uint64_t>(m_settings.maxFileSize) * 1024;
    const std::uint64_t ratio = m_settings.maxDecodedRatio;
    std::string reason;
    if (maxBytes > 0 && read > maxBytes) {
        reason = "The body is larger than the limit of " + FormatSize(static_cast<std::int64_t>(maxBytes));
    } else if (ratio > 0 && read > DecodedRatioFloor && m_request && m_request->encoded() && read > ratio * came) {
        reason = "The body decodes to more than " + std::to_string(ratio) + " times the bytes that came ("
            + FormatSize(static_cast<std::int64_t>(read)) + " from " + FormatSize(static_cast<std::int64_t>(came))
            + ")";
    }
    if (reason.empty())
        return false;
    reason += "; its file was removed";
    Log("Error downloading " + m_record.url() + " - " + reason);
    m_record.setInfo(reason);
    const std::string path = m_output.path();
    m_output.discard();
    m_controller.tree().partials().end(path);
    return true;
}

bool DownloadStep::writeOut(std::string_view bytes)
{
    if (!m_output.write(bytes.data(), bytes.size()))
        return writeFailed();
    m_record.addFlags(LinkFlag::BytesWritten);
    return true;
}

void DownloadStep::countNetworkBytes()
{
    if (!m_request)
        return;
    const std::uint64_t total = m_request->networkBytes();
    if (total > m_networkBytesCounted) {
        m_controller.stats().addBytes(total - m_networkBytesCounted);
        m_networkBytesCounted = total;
    }
}

void DownloadStep::finishTransfer()
{
    // A page read from its local copy leaves the response unread: what the network layer
    // took in of it before is not counted.
    if (m_transferTiming.running())
        countNetworkBytes();
    m_transferTiming.stop();
}

bool DownloadStep::readBinary(bool resume)
{
    ThreadBuffer& buffer = m_worker.buffer();
    if (resume) {
        const std::uint64_t held = m_output.size();
        if (!m_request->seek(held))
            throw NetworkFailure{m_request->lastError()};
        m_record.setBytesRead(held);
        (void)m_output.seekToEnd();
    }
    for (;;) {
        const std::size_t got = readNetwork(buffer.readBuffer.data(), buffer.readBuffer.size());
        buffer.readLength = got;
        if (got == 0)
            break;
        if (m_output.isOpen() && !writeOut(std::string_view(buffer.readBuffer.data(), got)))
            return false;
        if (!afterBlock(got))
            return false;
    }
    finishTransfer();
    return true;
}

bool DownloadStep::readPage(bool resume)
{
    ThreadBuffer& buffer = m_worker.buffer();
    const bool modern = m_settings.modernPages;
    PageLinkSink sink(m_controller.tree(), m_record, m_settings.testFlag(Settings::adjustLinks), modern);
    if (modern) {
        // Read as the download step reads them; a record with a local copy's time may be
        // read from that copy without asking the server.
        const RobotsReading reading = m_settings.robotsStandard ? RobotsReading::Standard : RobotsReading::Classic;
        sink.setRefusal([this, reading](const LinkRecord& target) {
            return target.localModified() == FileTime{}
            && m_controller.robots().knownToRefuse(target.host(), target.port(), target.object(), reading);
        });
    }
    const bool keepLineEnds = m_settings.testFlag(Settings::keepLineEnds);
    std::variant<HtmlScanner, CssScanner> scanner = m_record.kind() == LinkKind::Css
        ? std::variant<HtmlScanner, CssScanner>(std::in_place_type<CssScanner>, sink,
                                                CssScanOptions{keepLineEnds, modern})
        : std::variant<HtmlScanner, CssScanner>(
            std::in_place_type<HtmlScanner>, sink,
            HtmlScanOptions{keepLineEnds, m_settings.testFlag(Settings::stripHtmlTags), modern});
    auto* page = std::get_if<HtmlScanner>(&scanner);
    if (page)
        page->setDeclaredCharset(CharsetOfContentType(m_record.contentType()));
    auto scan = [&scanner](std::string_view block, std::string& out) {
        return std::visit([&](auto& s) { return s.scanBlock(block, out); }, scanner);
    };
    auto finish = [&scanner](std::string& out) { return std::visit([&](auto& s) { return s.finish(out); }, scanner); };
    auto failure = [&scanner]() { return std::visit([](auto& s) { return s.failure(); }, scanner); };

    // The local copy comes first: all of it when the page is read from the copy, the
    // part already held when a partial copy is resumed.
    bool fromCopy = m_record.hasFlags(LinkFlag::FromLocalCopy) && (m_output.isOpen() || m_keptLinks);
    bool writing = !fromCopy;
    if (fromCopy && !resume) {
        PageLinkStore& kept = m_controller.tree().pageLinks();
        std::optional<PageLinks> links = std::exchange(m_keptLinks, std::nullopt);
        if (!links && m_controller.keptLinksUsable())
            links = kept.linksOf(m_output.path());
        if (links) {
            // The copy is the very file these links were found in: it needs no reading.
            buffer.readLength = 0;
            if (!afterBlock(m_untouchedStamp ? m_untouchedStamp->size : m_output.size()))
                return false;
            sink.replay(*links);
            sink.commitReferences();
            kept.countReplayed();
            m_scannedLinks = std::move(links);
            m_linksPath = m_untouchedStamp ? m_record.localPath() : m_output.path();
            return true;
        }
        kept.countRescanned();
    }
    if (fromCopy)
        (void)m_output.seek(0);
    // Only a scan of the whole page is kept, and only of a page that has a copy.
    PageLinks found;
    if (!resume && m_output.isOpen())
        sink.recordInto(found);
    // A page that may be rendered is read whole first: the renderer takes all of it, and
    // what is scanned and written is then the rendered document.
    const bool whole = page && writing && !resume && mayRender();
    std::string body;
    RenderAnswer rendered;
    std::string_view unscanned;
    if (whole) {
        if (!readWhole(body))
            return false;
        // The time a page renders is no network transfer.
        finishTransfer();
        switch (render(body, rendered)) {
        case RenderOutcome::Rendered:
            page->setDeclaredCharset("utf-8");
            break;
        case RenderOutcome::AsFetched:
            break;
        case RenderOutcome::Stopped:
            return false;
        }
        unscanned = body;
    }
    for (;;) {
        std::size_t got = 0;
        if (whole) {
            got = std::min(unscanned.size(), buffer.readBuffer.size());
            std::copy_n(unscanned.data(), got, buffer.readBuffer.data());
            unscanned.remove_prefix(got);
        } else if (fromCopy) {
            got = m_output.read(buffer.readBuffer.data(), buffer.readBuffer.size());
            if (got == 0 && resume) {
                fromCopy = false;
                writing = true;
                if (!m_request->seek(m_record.bytesRead()))
                    throw NetworkFailure{m_request->lastError()};
                (void)m_output.seekToEnd();
                continue;
            }
        } else {
            got = readNetwork(buffer.readBuffer.data(), buffer.readBuffer.size());
        }
        buffer.readLength = got;
        if (got == 0)
            break;
        buffer.outputText.clear();
        if (!scan(std::string_view(buffer.readBuffer.data(), got), buffer.outputText)) {
            Log("Error scanning " + m_record.url() + " - " + failure());
            return false;
        }
        // The whole body went through the checks as it was read.
        if (!whole && !afterBlock(got))
            return false;
        if (writing && m_output.isOpen() && !writeOut(buffer.outputText))
            return false;
    }
    buffer.outputText.clear();
    if (!finish(buffer.outputText))
        return false;
    if (m_rendered)
        registerRendered(sink, rendered);
    sink.commitReferences();
    if (writing && m_output.isOpen() && !buffer.outputText.empty() && !writeOut(buffer.outputText))
        return false;
    finishTransfer();
    if (!resume && m_output.isOpen()) {
        m_scannedLinks = std::move(found);
        m_linksPath = m_output.path();
    }
    return true;
}

bool DownloadStep::readFlash()
{
    ThreadBuffer& buffer = m_worker.buffer();
    PageLinkSink sink(m_controller.tree(), m_record, m_settings.testFlag(Settings::adjustLinks));
    SwfRewriter rewriter(sink);
    std::string head;
    bool sniffed = false;
    SwfOutcome outcome = SwfOutcome::InProgress;
    for (;;) {
        const std::size_t got = readNetwork(buffer.readBuffer.data(), buffer.readBuffer.size());
        buffer.readLength = got;
        const std::string_view block(buffer.readBuffer.data(), got);
        if (!sniffed) {
            head.append(block);
            if (head.size() < 3 && got != 0)
                continue;
            sniffed = true;
            if (!StartsWithFws(head)) {
                if (m_record.contentType() == "application/octet-stream")
                    return readOctetStream(head);
                m_record.setInfo("Not an uncompressed Flash movie.");
                return false;
            }
            if (!m_output.isOpen())
                return false;
            outcome = rewriter.feed(head);
            if (!afterBlock(head.size()))
                return false;
        } else if (got == 0) {
            break;
        } else {
            outcome = rewriter.feed(block);
            if (!afterBlock(got))
                return false;
        }
        if (outcome != SwfOutcome::InProgress)
            break;
    }
    if (outcome == SwfOutcome::InProgress)
        outcome = rewriter.finish();
    if (outcome != SwfOutcome::Done) {
        Log("Error reading Flash movie " + m_record.url() + " - " + rewriter.failure());
        return false;
    }
    const std::string& movie = rewriter.output();
    if (!movie.empty() && !writeOut(movie))
        return false;
    finishTransfer();
    return true;
}

// Content announced as a generic byte stream that is no Flash movie is kept as it came.
bool DownloadStep::readOctetStream(const std::string& head)
{
    m_record.setKind(LinkKind::Binary);
    if (m_output.isOpen() && !head.empty() && !writeOut(head))
        return false;
    if (!head.empty() && !afterBlock(head.size()))
        return false;
    if (head.size() < 3)
        return true; // the whole body was shorter than a movie header
    return readBinary(false);
}

} // namespace vorrabine
