#pragma once

#include "crawl/link_record.h"
#include "platform/http_connection.h"
#include "platform/internet_session.h"

#include <atomic>
#include <memory>
#include <thread>

namespace vorrabine {

class CrawlController;

// The agent name of the workers' Internet sessions, sent where a request carries no
// User-Agent header of its own: "Vorrabine v0.1 - vorrabine.tallmoor.example".
std::string SessionAgent();

// One worker: takes links from the pending queue and runs each one's download step with
// its own Internet session and the one connection it keeps open while host and port
// stay the same.
class DownloadThread {
public:
    // offline: the program worked offline when the worker was made; its session sends nothing.
    DownloadThread(CrawlController& controller, int slot, int delaySeconds, bool offline = false);
    ~DownloadThread();
    DownloadThread(const DownloadThread&) = delete;
    DownloadThread& operator=(const DownloadThread&) = delete;

    // False when the thread could not be started.
    [[nodiscard]] bool start();
    void join();
    bool finished() const { return m_finished.load(std::memory_order_acquire); }

    int slot() const { return m_slot; }
    bool offline() const { return m_offline; }
    ThreadBuffer& buffer() { return m_buffer; }
    // The open connection to the record's host and port, reusing the one held when it
    // fits; null (with the failure logged) when none could be opened.
    HttpConnection* obtainConnection(const LinkRecord& record);

private:
    void run();
    void loop();
    void waitBetweenObjects();

    CrawlController& m_controller;
    const int m_slot;
    const int m_delaySeconds;
    const bool m_offline;
    std::unique_ptr<InternetSession> m_session;
    std::unique_ptr<HttpConnection> m_connection;
    ThreadBuffer m_buffer;
    std::thread m_thread;
    std::atomic<bool> m_finished{false};
};

} // namespace vorrabine
