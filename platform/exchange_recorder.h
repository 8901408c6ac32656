#pragma once

#include <memory>
#include <string_view>

namespace vorrabine {

// Takes down what the exchanges of one connection sent and received, byte for byte, as
// they happen (a web archive). One capture serves one connection: its exchanges follow
// one another, never overlap. Called from the worker that owns the connection.
class ExchangeCapture {
public:
    virtual ~ExchangeCapture() = default;

    // A new exchange for url ("http://host:port/object") begins.
    virtual void begin(std::string_view url) = 0;
    // The request line and header lines exactly as sent, ending with the empty line.
    virtual void requestSent(std::string_view headers) = 0;
    // The status line and header lines of a final response as received, and the address
    // of the server that sent them ("127.0.0.1", "::1"; empty when unknown).
    virtual void responseHeaders(std::string_view headers, std::string_view ipAddress) = 0;
    // Body bytes as they crossed the network, content coding kept (chunk framing removed).
    virtual void responseBody(std::string_view bytes) = 0;
    // The exchange is over: complete tells whether the body came to its end.
    virtual void end(bool complete) = 0;
};

class ExchangeRecorder {
public:
    virtual ~ExchangeRecorder() = default;
    // A capture for a new connection; safe to call from any worker.
    [[nodiscard]] virtual std::unique_ptr<ExchangeCapture> newCapture() = 0;
};

} // namespace vorrabine
