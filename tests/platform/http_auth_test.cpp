/*
 * Drives HttpRequest against a local HTTP server and a TLS server that guard pages with Digest and
 * Basic challenges, and against the plain server acting as a proxy, to check when credentials are
 * sent and in what form. SetUp puts the same three routes on both servers, adds the proxy route to
 * the plain one and starts both. Every handler first records the request's Authorization and
 * Proxy-Authorization under a mutex. The static fetch helper runs one whole exchange per call and
 * packs status, error and body into an Answer. Each test compares those Answers with the recorded
 * header values.
 */
#include "platform/http_connection.h"
#include "platform/http_request.h"
#include "platform/internet_session.h"
#include "platform/site_credential.h"

#include "tests/support/temp_dir.h"
#include "tests/support/test_server.h"
#include "tests/support/tls_test_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <vector>

namespace vorrabine {
namespace {

using namespace std::chrono_literals;

// The credential that fetchPlain and fetchSecure send by default. The /basic handler compares
// against its exact encoding, while /digest checks only the user name.
const SiteCredential Me{"me", "s3cret-pw"};

// A site behind a password, served over HTTP and HTTPS: /digest asks for Digest and
// takes the user "me", /basic asks for Basic and takes "me" with its password, /open asks
// for nothing. Every request's Authorization and Proxy-Authorization are kept.
class HttpAuthTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        proxyless = std::make_unique<test::ScopedEnvironment>("no_proxy", "127.0.0.1,localhost");
        // Both servers get identical routes, so a test can ask for the same path over HTTP or over
        // HTTPS.
        for (httplib::Server* s : {&plain.server(), &secure.server()})
            serveSite(*s);
        // A proxy: requests for http://site.invalid/ come to it in absolute form.
        plain.server().Get(R"(http://site\.invalid/.*)", [this](const httplib::Request& q, httplib::Response& r) {
            note(q);
            // Only the exact Basic encoding of px with proxy-pw passes. Any other value, including
            // none, gets 407 and a Basic challenge from the proxy.
            if (q.get_header_value("Proxy-Authorization") != "Basic " + EncodeCredential("px", "proxy-pw")) {
                r.status = 407;
                r.set_header("Proxy-Authenticate", "Basic realm=\"proxy\"");
                return;
            }
            r.set_content("through the proxy", "text/plain");
        });
        // Both servers must be running before a test reads their ports through fetchPlain,
        // fetchSecure or the proxy address.
        plain.start();
        secure.start();
    }

    void serveSite(httplib::Server& s)
    {
        s.Get("/digest", [this](const httplib::Request& q, httplib::Response& r) {
            note(q);
            const std::string given = q.get_header_value("Authorization");
            // Any value that starts with Digest and names user me passes; the digest itself is not
            // checked. So the test learns which scheme the client chose, not whether its hash is
            // right.
            if (given.starts_with("Digest ") && given.find("username=\"me\"") != std::string::npos) {
                r.set_content("digest page", "text/plain");
                return;
            }
            r.status = 401;
            // A client that answers this challenge sends a second request to the same path. That
            // is why the Digest test expects exactly two recorded Authorization values.
            r.set_header("WWW-Authenticate", "Digest realm=\"test\", nonce=\"0a1b2c3d4e5f\", qop=\"auth\"");
            r.set_content("denied", "text/plain");
        });
        s.Get("/basic", [this](const httplib::Request& q, httplib::Response& r) {
            note(q);
            // Only the exact Basic encoding of Me passes, so another user or password gets 401.
            if (q.get_header_value("Authorization") == "Basic " + EncodeCredential(Me.userName, Me.password)) {
                r.set_content("basic page", "text/plain");
                return;
            }
            r.status = 401;
            r.set_header("WWW-Authenticate", "Basic realm=\"test\"");
            r.set_content("denied", "text/plain");
        });
        s.Get("/open", [this](const httplib::Request& q, httplib::Response& r) {
            note(q);
            r.set_content("open page", "text/plain");
        });
    }

    // Because every handler calls this first, both vectors hold one entry per request in arrival
    // order, with an empty string where the header was absent. The lock keeps handler writes apart
    // from the test thread's reads.
    void note(const httplib::Request& q)
    {
        std::lock_guard lock(m_lock);
        m_authorizations.push_back(q.get_header_value("Authorization"));
        m_proxyAuthorizations.push_back(q.get_header_value("Proxy-Authorization"));
    }
    // Returns a copy taken under the lock, so the caller can index it while the servers go on
    // recording.
    std::vector<std::string> authorizations()
    {
        std::lock_guard lock(m_lock);
        return m_authorizations;
    }
    std::vector<std::string> proxyAuthorizations()
    {
        std::lock_guard lock(m_lock);
        return m_proxyAuthorizations;
    }

    // The 5 s stall and connect limits bound how long a hung exchange can hold a test.
    static SessionOptions options()
    {
        SessionOptions o;
        o.agent = "Vorrabine-Test/1.0";
        o.stallTimeout = 5s;
        o.connectTimeout = 5s;
        return o;
    }

    // sent is the result of send. status and error are read right after send, and body stays empty
    // unless send succeeded.
    struct Answer {
        bool sent = false;
        int status = 0;
        std::string body;
        InternetError error;
    };

    // Builds a new InternetSession per call, so nothing carries over between fetches except what
    // the servers record. If openConnection yields no connection, only error is filled and sent
    // stays false. Otherwise the credential is set before send, and the body is read in 4096-byte
    // blocks.
    static Answer fetch(const SessionOptions& session, const std::string& host, int port, bool https,
                        const std::string& object, const SiteCredential& credential)
    {
        InternetSession internet(session);
        auto opened = internet.openConnection(host, static_cast<std::uint16_t>(port), https);
        Answer answer;
        if (!opened.connection) {
            answer.error = opened.error;
            return answer;
        }
        // An empty second argument means no Referer is sent, as
        // SendsTheCallersHeadersAndTheReferer shows.
        auto request = opened.connection->openRequest(object, "");
        request->setCredential(credential);
        answer.sent = request->send();
        answer.status = request->statusCode();
        answer.error = request->lastError();
        char buffer[4096];
        // The loop stops on a failed read as well as on a zero-byte read, so a broken body ends
        // with whatever was gathered.
        while (answer.sent) {
            const auto got = request->read(buffer, sizeof buffer);
            if (!got || *got == 0)
                break;
            answer.body.append(buffer, *got);
        }
        return answer;
    }

    Answer fetchPlain(const std::string& object, const SiteCredential& credential = Me)
    {
        return fetch(options(), "127.0.0.1", plain.port(), false, object, credential);
    }

    Answer fetchSecure(const std::string& object, SessionOptions session)
    {
        return fetch(session, "127.0.0.1", secure.port(), true, object, Me);
    }

    // Points the session at the test authority's certificate file so that the TLS server's
    // certificate verifies. options() alone leaves that authority unknown.
    SessionOptions trusting()
    {
        SessionOptions session = options();
        session.caCertificateFile = secure.authorityFile();
        return session;
    }

    std::unique_ptr<test::ScopedEnvironment> proxyless;
    // plain serves the site and also acts as the proxy; secure serves the same routes over TLS.
    test::TestServer plain;
    test::TlsTestServer secure;

private:
    // Guards both vectors, which the handlers write and the test reads.
    std::mutex m_lock;
    std::vector<std::string> m_authorizations;
    std::vector<std::string> m_proxyAuthorizations;
};

// The first request goes out bare and the 401 brings the challenge. The retry then answers with
// Digest, so the seen values are an empty one followed by a Digest one, and neither contains the
// password.
TEST_F(HttpAuthTest, AnswersADigestChallengeWithDigestAndReadsThePage)
{
    const Answer answer = fetchPlain("/digest");
    ASSERT_TRUE(answer.sent) << answer.error.text;
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, "digest page");
    const std::vector<std::string> seen = authorizations();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], "") << "nothing is sent before the server asks";
    EXPECT_TRUE(seen[1].starts_with("Digest ")) << seen[1];
    EXPECT_EQ(seen[1].find(Me.password), std::string::npos);
}

// When every attempt is refused, send still succeeds and the request exposes the final 401 and its
// body rather than an error.
TEST_F(HttpAuthTest, RefusedCredentialsLeaveTheLastAnswerReadable)
{
    const Answer answer = fetchPlain("/digest", {"someone-else", "x"});
    ASSERT_TRUE(answer.sent) << answer.error.text;
    EXPECT_EQ(answer.status, 401);
    EXPECT_EQ(answer.body, "denied");
}

// Over plain HTTP the Basic challenge goes unanswered, so /basic stays at 401 and no request to
// either path carries any Authorization value.
TEST_F(HttpAuthTest, NeverSendsThePasswordInClearOverPlainHttp)
{
    const Answer basic = fetchPlain("/basic");
    ASSERT_TRUE(basic.sent) << basic.error.text;
    EXPECT_EQ(basic.status, 401);
    EXPECT_EQ(basic.body, "denied");
    const Answer open = fetchPlain("/open");
    EXPECT_EQ(open.status, 200);
    for (const std::string& value : authorizations())
        EXPECT_EQ(value, "");
}

// Over TLS with the authority trusted, the same Basic challenge is answered and the page comes
// back.
TEST_F(HttpAuthTest, AnswersABasicChallengeOverTls)
{
    const Answer answer = fetchSecure("/basic", trusting());
    ASSERT_TRUE(answer.sent) << answer.error.text;
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, "basic page");
}

// Default options fail in send with SecureFailure and an error text naming the certificate. Adding
// the authority file succeeds, and so does turning checkCertificates off without it.
TEST_F(HttpAuthTest, CertificatesOfAnUnknownAuthorityFailUnlessTrustedOrUnchecked)
{
    const Answer untrusted = fetchSecure("/open", options());
    EXPECT_FALSE(untrusted.sent);
    EXPECT_EQ(untrusted.error.code, InternetError::SecureFailure) << untrusted.error.text;
    EXPECT_NE(untrusted.error.text.find("certificate"), std::string::npos) << untrusted.error.text;

    const Answer trusted = fetchSecure("/open", trusting());
    EXPECT_EQ(trusted.body, "open page") << trusted.error.text;

    SessionOptions unchecked = options();
    unchecked.checkCertificates = false;
    EXPECT_EQ(fetchSecure("/open", unchecked).body, "open page");
}

// A .invalid name cannot resolve, so the page can only come through the plain server acting as
// proxy, and only with px's Basic credential in Proxy-Authorization. The empty site credential
// keeps Authorization out of the exchange.
TEST_F(HttpAuthTest, GivesTheProxyCredentialToTheProxyAlone)
{
    SessionOptions session = options();
    session.proxy = "127.0.0.1:" + std::to_string(plain.port());
    session.proxyCredential = {"px", "proxy-pw"};
    const Answer proxied = fetch(session, "site.invalid", 80, false, "/page", {});
    ASSERT_TRUE(proxied.sent) << proxied.error.text;
    EXPECT_EQ(proxied.status, 200);
    EXPECT_EQ(proxied.body, "through the proxy");
    EXPECT_EQ(proxyAuthorizations().back(), "Basic " + EncodeCredential("px", "proxy-pw"));

    // Straight to a site (no_proxy names it): the proxy's credential stays home.
    session.proxy.clear();
    EXPECT_EQ(fetch(session, "127.0.0.1", plain.port(), false, "/open", {}).body, "open page");
    EXPECT_EQ(proxyAuthorizations().back(), "");
}

// A wrong proxy password is not a send failure: the exchange completes and reports the proxy's
// 407.
TEST_F(HttpAuthTest, AWrongProxyPasswordEndsWithTheProxysRefusal)
{
    SessionOptions session = options();
    session.proxy = "127.0.0.1:" + std::to_string(plain.port());
    session.proxyCredential = {"px", "wrong"};
    const Answer refused = fetch(session, "site.invalid", 80, false, "/page", {});
    ASSERT_TRUE(refused.sent) << refused.error.text;
    EXPECT_EQ(refused.status, 407);
}

} // namespace
} // namespace vorrabine
