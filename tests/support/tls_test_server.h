#pragma once

#include "tests/support/temp_dir.h"

#include <httplib.h>

#include <string>
#include <thread>

namespace vorrabine::test {

// A certificate authority made for one test, and a certificate it signed for 127.0.0.1
// and localhost, as PEM files in a folder of their own (made with the openssl command).
class TestCertificates {
public:
    TestCertificates();

    std::string authorityFile() const { return (m_dir.path() / "ca.pem").string(); }
    std::string certificateFile() const { return (m_dir.path() / "server.pem").string(); }
    std::string keyFile() const { return (m_dir.path() / "server.key").string(); }

private:
    TempDir m_dir;
};

// An HTTPS server on 127.0.0.1 with a certificate of its own test authority, serving from
// a thread of its own. Register handlers on server() before start().
class TlsTestServer {
public:
    TlsTestServer();
    ~TlsTestServer();
    TlsTestServer(const TlsTestServer&) = delete;
    TlsTestServer& operator=(const TlsTestServer&) = delete;

    httplib::Server& server() { return m_server; }
    // The authority that signed the server's certificate; no system trusts it.
    std::string authorityFile() const { return m_certificates.authorityFile(); }
    void start();
    void stop();

    int port() const { return m_port; }
    // "https://127.0.0.1:PORT" followed by path.
    std::string url(const std::string& path = "/") const;

private:
    TestCertificates m_certificates;
    httplib::SSLServer m_server;
    std::thread m_thread;
    int m_port = 0;
};

} // namespace vorrabine::test
