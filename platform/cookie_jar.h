#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace vorrabine {

// The cookies of one crawl, shared by every worker's connections: a cookie that any
// response sets goes back with later requests to the matching host and path (domain,
// path, Secure, expiry and Max-Age as browsers apply them). The store is libcurl's
// cookie engine behind a share handle; all access to it is serialised by the share's
// locks, so connections on different threads may use one jar at once.
// Cookie names and values leave the jar only as a request's Cookie header (to the server,
// or to the page renderer over its private channel): nothing here logs or reports them.
class CookieJar {
public:
    CookieJar();
    ~CookieJar();
    CookieJar(const CookieJar&) = delete;
    CookieJar& operator=(const CookieJar&) = delete;

    // False when the network library could not set the store up; connections then
    // send and keep no cookies.
    bool usable() const;

    // Adds one cookie line of a cookies.txt file that ValidCookieFileLine accepted.
    [[nodiscard]] bool addFileLine(std::string_view line);

    // What a request to url sends as its Cookie header ("a=1; b=2"): the cookies whose
    // domain, path and Secure flag match and that have not expired; empty for none.
    std::string headerFor(std::string_view url) const;

    // How many cookies the jar holds now, expired ones included until they are next
    // looked at.
    std::size_t size() const;

    // For the HTTP layer: the libcurl share handle (a CURLSH*), which also holds the
    // crawl's name lookups and TLS sessions.
    void* shareHandle() const;

private:
    struct Share;
    std::unique_ptr<Share> m_share;
};

} // namespace vorrabine
