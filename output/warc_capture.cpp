/*
 * Records one HTTP exchange at a time for a WarcWriter. begin resets all state and requestSent
 * collects the request. responseHeaders and responseBody feed two SHA-1 digests and a gzip block
 * as bytes arrive, and end closes the block and hands the whole exchange to the writer. Calls made
 * outside begin…end are ignored through m_open.
 */
#include "output/warc_capture.h"

#include "output/warc_record.h"
#include "platform/http_headers.h"

#include <cctype>
#include <strings.h>

namespace vorrabine {

WarcCapture::WarcCapture(std::shared_ptr<WarcWriter> writer) : m_writer(std::move(writer)) {}

namespace {

// Bodies that come compressed (a content coding, pictures, archives) are stored as they are.
bool worthCompressing(std::string_view headers)
{
    // Any coding other than "identity", compared without regard to case, means the body is already
    // compressed.
    const std::string coding = FindResponseHeader(headers, "Content-Encoding").value_or("");
    if (!coding.empty() && strcasecmp(coding.c_str(), "identity") != 0)
        return false;
    std::string type = FindResponseHeader(headers, "Content-Type").value_or("");
    for (char& c : type)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // A missing type counts as compressible, as do text, JavaScript, JSON and XML types.
    return type.empty() || type.starts_with("text/") || type.find("javascript") != std::string::npos
        || type.find("json") != std::string::npos || type.find("xml") != std::string::npos;
}

// "http://example.com:80/a" as "http://example.com/a": the form the page itself names.
std::string withoutDefaultPort(std::string_view url)
{
    for (const auto& [scheme, port] : {std::pair{"http://", ":80"}, std::pair{"https://", ":443"}}) {
        if (!url.starts_with(scheme))
            continue;
        const std::size_t pathStart = url.find('/', std::string_view(scheme).size());
        const std::string_view authority = url.substr(0, pathStart);
        if (authority.ends_with(port))
            return std::string(authority.substr(0, authority.size() - std::string_view(port).size()))
                + std::string(pathStart == std::string_view::npos ? std::string_view("/") : url.substr(pathStart));
    }
    return std::string(url);
}

} // namespace

void WarcCapture::begin(std::string_view url)
{
    m_exchange = CapturedExchange{};
    m_exchange.url = withoutDefaultPort(url);
    m_exchange.time = std::chrono::system_clock::now();
    m_block.reset();
    m_blockDigest.reset();
    m_payloadDigest.reset();
    m_blockFailed = false;
    m_open = true;
}

void WarcCapture::requestSent(std::string_view headers)
{
    if (m_open)
        m_exchange.request.append(headers);
}

void WarcCapture::responseHeaders(std::string_view headers, std::string_view ipAddress)
{
    if (!m_open)
        return;
    m_exchange.responseHeaders = headers;
    m_exchange.ipAddress = ipAddress;
    m_exchange.status = ParseStatusLine(headers).value_or(0);
    // Headers enter the block digest first, and a digest of the headers alone is kept for a
    // revisit record, whose block holds only the headers.
    m_blockDigest.add(headers);
    m_exchange.headersDigest = m_blockDigest.current();
    // Compression is chosen before any bytes reach the block.
    m_block.setCompressed(worthCompressing(headers));
    addToBlock(headers);
}

void WarcCapture::responseBody(std::string_view bytes)
{
    // Body bytes that arrive before any response headers are dropped.
    if (!m_open || m_exchange.responseHeaders.empty())
        return;
    m_blockDigest.add(bytes);
    // The payload digest covers only the body, while the block digest covers headers and body.
    m_payloadDigest.add(bytes);
    m_exchange.bodySize += bytes.size();
    addToBlock(bytes);
}

void WarcCapture::addToBlock(std::string_view bytes)
{
    // After one failure the block is no longer fed.
    if (!m_blockFailed && !m_block.addBody(bytes))
        m_blockFailed = true;
}

void WarcCapture::end(bool complete)
{
    if (!m_open)
        return;
    m_open = false;
    m_exchange.complete = complete;
    if (!m_exchange.responseHeaders.empty()) {
        // The record end goes into the block but into neither digest.
        addToBlock(WarcRecordEnd);
        m_blockFailed = m_blockFailed || !m_block.finishBody();
        m_exchange.blockDigest = m_blockDigest.finish();
        m_exchange.payloadDigest = m_payloadDigest.finish();
        // A body that could not be kept (no room for the temporary file) leaves the
        // request alone in the archive.
        if (!m_blockFailed)
            m_exchange.block = &m_block;
        else
            m_exchange.responseHeaders.clear();
    }
    // The exchange carries a pointer to m_block, which the next begin resets, so the writer has to
    // use it within this call.
    m_writer->write(m_exchange);
}

} // namespace vorrabine
