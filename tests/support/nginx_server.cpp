/*
 * Runs a real nginx as a test server on a loopback port, configured from Options and serving files
 * from root. start tries up to five ports; for each one it writes a config and spawns nginx,
 * stopping at the first that accepts connections. stop sends SIGTERM and reaps the process, and
 * the destructor calls it. requests reads back the access log, whose tab-separated format is
 * defined in the config, as Entry values.
 */
#include "tests/support/nginx_server.h"

#include "tests/support/test_server.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

extern char** environ;

namespace vorrabine::test {
namespace {

using namespace std::chrono_literals;

// nginx logs - for an empty variable, so that value is turned back into an empty string.
std::string field(const std::string& value)
{
    return value == "-" ? std::string() : value;
}

} // namespace

NginxServer::NginxServer(Options options) : m_options(std::move(options))
{
    std::filesystem::create_directories(root());
}

NginxServer::~NginxServer()
{
    stop();
}

bool NginxServer::available()
{
    // True when nginx is on PATH or at /usr/sbin/nginx, the same two places tryStart looks.
    return std::system("command -v nginx >/dev/null 2>&1 || test -x /usr/sbin/nginx") == 0;
}

void NginxServer::start()
{
    // A port of 0 or a failed start moves on to another try; after five failures the exception
    // carries the error log.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int port = closedPort();
        if (port != 0 && tryStart(port)) {
            m_port = port;
            return;
        }
    }
    throw std::runtime_error("nginx did not start: " + readFile(m_dir.path() / "error.log"));
}

bool NginxServer::tryStart(int port)
{
    const std::string dir = m_dir.str();
    std::string listen = "127.0.0.1:" + std::to_string(port);
    std::string tls;
    if (m_options.tls) {
        // With TLS the listen line gains ssl, plus http2 when asked for, and the certificate and
        // key come from m_certificates.
        listen += m_options.http2 ? " ssl http2" : " ssl";
        tls = "ssl_certificate " + m_certificates.certificateFile() + "; ssl_certificate_key "
            + m_certificates.keyFile() + ";";
    }
    std::ostringstream conf;
    // One process of the test's own user, in the foreground: the test ends it.
    conf << "daemon off;\nmaster_process off;\npid " << dir << "/nginx.pid;\nerror_log " << dir << "/error.log;\n"
         << "events { worker_connections 64; }\n"
         << "http {\n"
         << "  include /etc/nginx/mime.types;\n"
         << "  log_format test \"$server_protocol\\t$status\\t$request_uri\\t$http_range\\t$http_cookie\\t"
            "$body_bytes_sent\";\n"
         << "  access_log " << dir << "/access.log test;\n";
    // Every temporary folder nginx uses is pointed at the test folder's temp.
    for (const char* temp : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"})
        conf << "  " << temp << "_temp_path " << dir << "/temp;\n";
    // serverDirectives from Options are pasted verbatim into the server block, after root and the
    // TLS lines.
    conf << "  server {\n    listen " << listen << ";\n    root " << root().string() << ";\n    " << tls << "\n    "
         << m_options.serverDirectives << "\n  }\n}\n";
    writeFile(m_dir.path() / "nginx.conf", conf.str());
    std::filesystem::create_directories(m_dir.path() / "temp");

    // /usr/sbin/nginx when present, otherwise nginx from PATH.
    const std::string program = std::filesystem::exists("/usr/sbin/nginx") ? "/usr/sbin/nginx" : "nginx";
    const std::string confPath = dir + "/nginx.conf";
    const std::string errorLog = dir + "/error.log";
    // -p sets the prefix to the test folder, and -e sends early errors to the same error.log that
    // start reports.
    std::vector<std::string> args = {program, "-p", dir, "-c", confPath, "-e", errorLog};
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // stdout and stderr go to /dev/null; failures are read from error.log instead.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    // Polls every 10 ms for up to 10 seconds: a child that has exited means failure, and a port
    // that accepts connections means ready.
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < until) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return false; // the port was taken, or the configuration is wrong
        if (acceptsConnections(port)) {
            m_pid = pid;
            return true;
        }
        std::this_thread::sleep_for(10ms);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    // On timeout the child has been killed and reaped above, so no process is left behind.
    return false;
}

void NginxServer::stop()
{
    // Does nothing when no server is running, so the destructor can follow an explicit stop.
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    ::waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}

std::string NginxServer::url(const std::string& path) const
{
    // The scheme follows the TLS option; the host is always 127.0.0.1.
    return std::string(m_options.tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port) + path;
}

std::vector<NginxServer::Entry> NginxServer::requests() const
{
    std::vector<Entry> out;
    std::ifstream log(m_dir.path() / "access.log");
    for (std::string line; std::getline(log, line);) {
        std::vector<std::string> fields;
        std::istringstream in(line);
        for (std::string value; std::getline(in, value, '\t');)
            fields.push_back(value);
        // Lines without exactly six tab-separated fields are skipped; the fields follow the
        // log_format order: protocol, status, URI, Range, Cookie, bytes sent.
        if (fields.size() != 6)
            continue;
        // atoi and atoll give 0 for a field that is not a number.
        out.push_back(Entry{fields[0], std::atoi(fields[1].c_str()), fields[2], field(fields[3]), field(fields[4]),
                            std::atoll(fields[5].c_str())});
    }
    return out;
}

} // namespace vorrabine::test
