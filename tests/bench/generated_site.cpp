// generated_site PORT_FILE PAGES [SECTIONS=100] [STATS_FILE]
// A site made from its URLs, so that a million pages need no disk: "/" links to the first
// page of every section; page p of a section links to ten pages of its own section
// (p*10+1 ... p*10+10, wrapping round past the section's last page, so late pages link
// back to known ones) and to two images of its own. Listens on a free port of 127.0.0.1,
// or on GENERATED_SITE_PORT when set (written to PORT_FILE), until SIGTERM or SIGINT, then
// writes to STATS_FILE (standard output without one): the requests served, the pages among
// them, and the pages a second over the first and the last 10% of the pages served. While it runs, PORT_FILE.served
// holds the number of pages served so far.
#include <httplib.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Site {
    long pages = 0;
    long sections = 100;
    long perSection() const { return std::max(1L, pages / sections); }
};

std::string pageText(const Site& site, long section, long page)
{
    std::string text = "<html><head><title>Section " + std::to_string(section) + " page " + std::to_string(page)
        + "</title></head><body>\n";
    const long count = site.perSection();
    for (long j = 1; j <= 10; ++j) {
        const long target = (page * 10 + j) % count;
        text += "<a href=\"p" + std::to_string(target) + ".html\">Page " + std::to_string(target) + "</a>\n";
    }
    const std::string stem = "i" + std::to_string(page);
    text += "<img src=\"" + stem + "a.png\"><img src=\"" + stem + "b.png\">\n</body></html>\n";
    return text;
}

std::string rootText(const Site& site)
{
    std::string text = "<html><head><title>Generated site</title></head><body>\n";
    for (long s = 0; s < site.sections; ++s)
        text += "<a href=\"s" + std::to_string(s) + "/p0.html\">Section " + std::to_string(s) + "</a>\n";
    return text + "</body></html>\n";
}

// "/s12/p345.html" -> section 12, page 345; false for any other path.
bool parsePage(const std::string& path, long& section, long& page, bool& image)
{
    char kind = 0;
    char suffix[8] = {};
    if (std::sscanf(path.c_str(), "/s%ld/%c%ld%7s", &section, &kind, &page, suffix) != 4)
        return false;
    image = kind == 'i';
    return (kind == 'p' && std::string(suffix) == ".html")
        || (image && (std::string(suffix) == "a.png" || std::string(suffix) == "b.png"));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: generated_site PORT_FILE PAGES [SECTIONS] [STATS_FILE]\n");
        return 2;
    }
    Site site;
    site.pages = std::atol(argv[2]);
    if (argc > 3)
        site.sections = std::max(1L, std::atol(argv[3]));
    const std::string statsFile = argc > 4 ? argv[4] : "";

    // Stop signals are taken by a thread of their own, which stops the server.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    const Clock::time_point start = Clock::now();
    std::vector<std::atomic<std::int64_t>> pageTimes(static_cast<std::size_t>(site.pages) + 1);
    std::atomic<long> pagesServed{0};
    std::atomic<long> requests{0};
    const std::string image(100, 'I');
    const std::string root = rootText(site);

    httplib::Server server;
    server.new_task_queue = [] { return new httplib::ThreadPool(8); };
    // Headers and body go out as two writes: without this each response waits for a
    // delayed acknowledgement.
    server.set_tcp_nodelay(true);
    server.Get(".*", [&](const httplib::Request& request, httplib::Response& response) {
        requests.fetch_add(1);
        if (request.path == "/") {
            response.set_content(root, "text/html");
            return;
        }
        long section = 0, page = 0;
        bool isImage = false;
        if (!parsePage(request.path, section, page, isImage) || section < 0 || section >= site.sections || page < 0
            || page >= site.perSection()) {
            response.status = 404;
            return;
        }
        if (isImage) {
            response.set_content(image, "image/png");
            return;
        }
        const long index = pagesServed.fetch_add(1);
        if (index < static_cast<long>(pageTimes.size()))
            pageTimes[static_cast<std::size_t>(index)].store((Clock::now() - start).count());
        response.set_content(pageText(site, section, page), "text/html");
    });

    const char* fixedPort = std::getenv("GENERATED_SITE_PORT");
    const int port = fixedPort ? (server.bind_to_port("127.0.0.1", std::atoi(fixedPort)) ? std::atoi(fixedPort) : -1)
                               : server.bind_to_any_port("127.0.0.1");
    if (port <= 0)
        return 1;
    std::ofstream(argv[1]) << port << "\n";
    // PORT_FILE.served tells a watching script how far the crawl has come.
    std::atomic<bool> stopped{false};
    std::thread progress([&] {
        const std::string path = std::string(argv[1]) + ".served";
        while (!stopped.load()) {
            std::ofstream(path + ".new") << pagesServed.load() << "\n";
            std::rename((path + ".new").c_str(), path.c_str());
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });
    std::thread stopper([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        server.stop();
    });
    server.listen_after_bind();
    stopper.join();
    stopped.store(true);
    progress.join();

    const long served = std::min<long>(pagesServed.load(), static_cast<long>(pageTimes.size()));
    const auto seconds = [&](long index) {
        const Clock::duration since(pageTimes[static_cast<std::size_t>(index)].load());
        return std::chrono::duration<double>(since).count();
    };
    std::string report = "requests " + std::to_string(requests.load()) + "\npages " + std::to_string(served) + "\n";
    if (served >= 20) {
        const long tenth = served / 10;
        const double first = double(tenth) / std::max(1e-9, seconds(tenth) - seconds(0));
        const double last = double(tenth) / std::max(1e-9, seconds(served - 1) - seconds(served - 1 - tenth));
        report += "pages/s first 10% " + std::to_string(first) + "\npages/s last 10% " + std::to_string(last) + "\n";
    }
    if (statsFile.empty())
        std::fputs(report.c_str(), stdout);
    else
        std::ofstream(statsFile) << report;
    return 0;
}
