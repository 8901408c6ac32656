#pragma once

#include "output/gzip_member.h"
#include "output/sha1_digest.h"
#include "output/warc_writer.h"

#include <memory>

namespace vorrabine {

// Takes down the exchanges of one connection for a WarcWriter: the request as sent, the
// response headers, and the body compressed and digested as it streams in, so that no
// body is ever held whole. The finished exchange goes to the writer in one piece.
class WarcCapture : public ExchangeCapture {
public:
    explicit WarcCapture(std::shared_ptr<WarcWriter> writer);

    void begin(std::string_view url) override;
    void requestSent(std::string_view headers) override;
    void responseHeaders(std::string_view headers, std::string_view ipAddress) override;
    void responseBody(std::string_view bytes) override;
    void end(bool complete) override;

private:
    void addToBlock(std::string_view bytes);

    std::shared_ptr<WarcWriter> m_writer;
    CapturedExchange m_exchange;
    GzipMember m_block;
    Sha1Digest m_blockDigest;
    Sha1Digest m_payloadDigest;
    bool m_open = false;
    bool m_blockFailed = false;
};

} // namespace vorrabine
