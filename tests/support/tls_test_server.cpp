#include "tests/support/tls_test_server.h"

#include "tests/support/server_thread.h"

#include <cstdlib>
#include <stdexcept>

namespace vorrabine::test {
namespace {

void run(const std::string& command)
{
    // Command output is discarded; a nonzero exit throws with the command in the message.
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0)
        throw std::runtime_error("failed: " + command);
}

} // namespace

TestCertificates::TestCertificates()
{
    const std::string dir = m_dir.str();
    const std::string key = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    // Both certificates live two days and use P-256 keys stored without a passphrase; the
    // authority is marked as one that may sign certificates.
    run("openssl req -x509 " + key + " -keyout " + dir + "/ca.key -out " + dir
        + "/ca.pem -days 2 -subj /CN=Vorrabine-Test-CA -addext basicConstraints=critical,CA:TRUE"
          " -addext keyUsage=critical,keyCertSign,cRLSign");
    run("openssl req " + key + " -keyout " + dir + "/server.key -out " + dir + "/server.csr -subj /CN=127.0.0.1");
    writeFile(m_dir.path() / "server.ext", "subjectAltName=IP:127.0.0.1,DNS:localhost\n");
    run("openssl x509 -req -in " + dir + "/server.csr -CA " + dir + "/ca.pem -CAkey " + dir
        + "/ca.key -CAcreateserial -days 2 -extfile " + dir + "/server.ext -out " + dir + "/server.pem");
}

// m_certificates is declared before m_server, so its constructor has written the PEM files by the
// time SSLServer reads them.
TlsTestServer::TlsTestServer() : m_server(m_certificates.certificateFile().c_str(), m_certificates.keyFile().c_str()) {}

TlsTestServer::~TlsTestServer()
{
    stop();
}

void TlsTestServer::start()
{
    if (!m_server.is_valid())
        throw std::runtime_error("the test certificate could not be loaded");
    m_port = ServeInThread(m_server, "127.0.0.1", m_thread);
}

void TlsTestServer::stop()
{
    StopServing(m_server, m_thread);
}

std::string TlsTestServer::url(const std::string& path) const
{
    return "https://127.0.0.1:" + std::to_string(m_port) + path;
}

} // namespace vorrabine::test
