/*
 * Serves a script-built fixture site from the VORRABINE_SCRIPT_SITE folder through a test server.
 * Two JSON routes are generated in code: the catalogue list with itemCount entries, and a single
 * item for each numeric id. Every other GET reads a file from the folder; a path ending in / gets
 * its index.html, and a missing file under /app/ gets the app's index.html.
 */
#include "tests/render/script_site.h"

#include "tests/support/temp_dir.h"

#include <filesystem>
#include <regex>

namespace vorrabine::test {
namespace {

// Picks the content type from the file extension; any other extension is sent as text/plain.
std::string typeOf(const std::filesystem::path& path)
{
    const std::string extension = path.extension().string();
    if (extension == ".html")
        return "text/html";
    if (extension == ".js")
        return "text/javascript";
    if (extension == ".json")
        return "application/json";
    if (extension == ".svg")
        return "image/svg+xml";
    return "text/plain";
}

} // namespace

void ServeScriptSite(httplib::Server& server, int itemCount)
{
    const std::filesystem::path root = VORRABINE_SCRIPT_SITE;
    // Registered before the catch-all so it is matched first; with itemCount 2 the body is a list
    // of two objects, ids 1 and 2.
    server.Get(R"(/app/data/items\.json)", [itemCount](const httplib::Request&, httplib::Response& res) {
        std::string json = "[";
        for (int i = 1; i <= itemCount; ++i)
            json += (i > 1 ? "," : "") + std::string("{\"id\":") + std::to_string(i) + ",\"title\":\"Item "
                + std::to_string(i) + " title\"}";
        res.set_content(json + "]", "application/json");
    });
    server.Get(R"(/app/data/(\d+)\.json)", [](const httplib::Request& req, httplib::Response& res) {
        const std::string id = req.matches[1];
        res.set_content("{\"title\":\"Item " + id + " title\",\"text\":\"Item " + id + " text from JSON\"}",
                        "application/json");
    });
    server.Get(R"(/.*)", [root](const httplib::Request& req, httplib::Response& res) {
        std::string path = req.path;
        // Any path containing .. is refused, which keeps requests inside root.
        if (path.find("..") != std::string::npos) {
            res.status = 404;
            return;
        }
        if (path.back() == '/')
            path += "index.html";
        std::filesystem::path file = root / path.substr(1);
        std::error_code error;
        if (!std::filesystem::is_regular_file(file, error)) {
            // Only missing files under /app/ fall back to the app page; any other missing path is
            // a 404.
            if (path.rfind("/app/", 0) != 0) {
                res.status = 404;
                return;
            }
            file = root / "app" / "index.html";
        }
        res.set_content(readFile(file), typeOf(file).c_str());
    });
}

} // namespace vorrabine::test
