#pragma once

#include "tests/support/temp_dir.h"
#include "tests/support/tls_test_server.h"

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vorrabine::test {

// A real nginx on a free port of 127.0.0.1, serving the files of a folder of its own, as a
// child process of the test (one process, the test's own user). Over TLS it offers HTTP/2
// under a certificate authority made for the test; a test that needs HTTP/2 must use it,
// as the in-process test server speaks HTTP/1.1 only.
class NginxServer {
public:
    struct Options {
        bool tls = true;
        bool http2 = true;
        // Directives for the server block ("gzip on;", "location /x { return 444; }").
        std::string serverDirectives;
    };

    // One request as nginx logged it.
    struct Entry {
        std::string protocol; // "HTTP/2.0", "HTTP/1.1"
        int status = 0;
        std::string uri;
        std::string range;  // the Range header, "" when absent
        std::string cookie; // the Cookie header, "" when absent
        long long bodyBytes = 0;
    };

    explicit NginxServer(Options options);
    ~NginxServer();
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    // Whether nginx is installed (the project's bootstrap installs it).
    static bool available();

    // The folder served: put the site's files here before or after start().
    std::filesystem::path root() const { return m_dir.path() / "site"; }
    // Throws when nginx cannot be started.
    void start();
    void stop();

    // "https://127.0.0.1:PORT" (or http) followed by path.
    std::string url(const std::string& path = "/") const;
    std::string authorityFile() const { return m_certificates.authorityFile(); }
    // What nginx has logged so far, oldest first.
    std::vector<Entry> requests() const;

private:
    bool tryStart(int port);

    Options m_options;
    TempDir m_dir;
    TestCertificates m_certificates;
    pid_t m_pid = -1;
    int m_port = 0;
};

} // namespace vorrabine::test
