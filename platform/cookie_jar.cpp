/*
 * Keeps a crawl's cookies in a libcurl share handle, which also shares name lookups and TLS
 * sessions, and reads them back to build Cookie headers. Each method makes a short-lived easy
 * handle, attaches it to the share, uses it to add a cookie line or to list the whole store, and
 * cleans it up. The share's lock callbacks hold one mutex per kind of data. If the share cannot be
 * set up its handle stays null, and every method then adds nothing and returns false, an empty
 * header or 0.
 */
#include "platform/cookie_jar.h"

#include "platform/http_curl.h"
#include "platform/url_parse.h"

#include <array>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <vector>

namespace vorrabine {

struct CookieJar::Share {
    CURLSH* handle = nullptr;
    // One lock per kind of shared data: libcurl may hold the share lock and the cookie
    // lock at once, never one kind twice.
    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;

    // libcurl names the kind of data; whether it wants shared or exclusive access is ignored, and
    // the lock is always exclusive.
    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self)
    {
        static_cast<Share*>(self)->locks[static_cast<std::size_t>(data)].lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* self)
    {
        static_cast<Share*>(self)->locks[static_cast<std::size_t>(data)].unlock();
    }
};

// Share is made first so that its address can serve as the callbacks' user data; it lives as long
// as the jar.
CookieJar::CookieJar() : m_share(std::make_unique<Share>())
{
    EnsureCurlInitialised();
    CURLSH* handle = curl_share_init();
    if (!handle)
        return;
    // Any option that fails leaves the jar unusable rather than half set up.
    const bool ready = curl_share_setopt(handle, CURLSHOPT_LOCKFUNC, &Share::lock) == CURLSHE_OK
        && curl_share_setopt(handle, CURLSHOPT_UNLOCKFUNC, &Share::unlock) == CURLSHE_OK
        && curl_share_setopt(handle, CURLSHOPT_USERDATA, m_share.get()) == CURLSHE_OK
        && curl_share_setopt(handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE) == CURLSHE_OK
        // The workers also share what they learn of the servers: one name lookup and one
        // full TLS handshake per server serve them all.
        && curl_share_setopt(handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS) == CURLSHE_OK
        && curl_share_setopt(handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION) == CURLSHE_OK;
    if (!ready) {
        curl_share_cleanup(handle);
        return;
    }
    m_share->handle = handle;
}

CookieJar::~CookieJar()
{
    // Every connection holds the jar it uses, so no easy handle is attached any more.
    if (m_share->handle)
        curl_share_cleanup(m_share->handle);
}

bool CookieJar::usable() const
{
    return m_share->handle != nullptr;
}

void* CookieJar::shareHandle() const
{
    return m_share->handle;
}

bool CookieJar::addFileLine(std::string_view line)
{
    if (!usable())
        return false;
    CURL* easy = curl_easy_init();
    if (!easy)
        return false;
    const std::string text(line);
    // With the share attached, a cookies.txt line given as CURLOPT_COOKIELIST goes into the shared
    // store.
    const bool added = curl_easy_setopt(easy, CURLOPT_SHARE, m_share->handle) == CURLE_OK
        && curl_easy_setopt(easy, CURLOPT_COOKIELIST, text.c_str()) == CURLE_OK;
    curl_easy_cleanup(easy);
    return added;
}

// Matches the cookies itself over the store's full listing, in the order it lists them, rather
// than through a request.
std::string CookieJar::headerFor(std::string_view url) const
{
    const std::optional<UrlParts> parts = ParseUrl(url);
    if (!parts || !usable())
        return {};
    std::string host = parts->host;
    for (char& c : host)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The path stops at the query: "/a/b?x=1" gives "/a/b".
    const std::string path = parts->object.substr(0, parts->object.find('?'));
    CURL* easy = curl_easy_init();
    if (!easy)
        return {};
    curl_slist* list = nullptr;
    std::string header;
    const std::time_t now = std::time(nullptr);
    if (curl_easy_setopt(easy, CURLOPT_SHARE, m_share->handle) == CURLE_OK
        && curl_easy_getinfo(easy, CURLINFO_COOKIELIST, &list) == CURLE_OK) {
        // Each item a cookies.txt line: domain, subdomains, path, secure, expiry, name, value.
        for (curl_slist* item = list; item; item = item->next) {
            std::vector<std::string_view> fields;
            std::string_view line(item->data);
            // Splits on every tab, so a line counts only when it has exactly seven fields, an
            // empty value included.
            for (std::size_t tab; (tab = line.find('\t')) != std::string_view::npos; line.remove_prefix(tab + 1))
                fields.push_back(line.substr(0, tab));
            fields.push_back(line);
            if (fields.size() != 7)
                continue;
            std::string_view domain = fields[0];
            // 10 is the length of "#HttpOnly_".
            if (domain.starts_with("#HttpOnly_"))
                domain.remove_prefix(10);
            if (domain.starts_with("."))
                domain.remove_prefix(1);
            std::string lowered(domain);
            for (char& c : lowered)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            const bool domainMatches = host == lowered
                || (fields[1] == "TRUE" && host.size() > lowered.size() && host.ends_with("." + lowered));
            // A plain prefix test: a cookie path "/a" also matches "/ab".
            const bool pathMatches = path.starts_with(fields[2]);
            const bool secureOk = fields[3] != "TRUE" || parts->scheme == "https";
            // Expiry 0 is a session cookie and is kept; atoll gives 0 for a field that is not a
            // number.
            const long long expiry = std::atoll(std::string(fields[4]).c_str());
            if (!domainMatches || !pathMatches || !secureOk || (expiry != 0 && expiry < now))
                continue;
            if (!header.empty())
                header += "; ";
            header.append(fields[5]).append("=").append(fields[6]);
        }
    }
    // The list is freed even when the lookup failed and left it null.
    curl_slist_free_all(list);
    curl_easy_cleanup(easy);
    return header;
}

// Counts every line the store lists, expired cookies included.
std::size_t CookieJar::size() const
{
    if (!usable())
        return 0;
    CURL* easy = curl_easy_init();
    if (!easy)
        return 0;
    std::size_t count = 0;
    curl_slist* list = nullptr;
    if (curl_easy_setopt(easy, CURLOPT_SHARE, m_share->handle) == CURLE_OK
        && curl_easy_getinfo(easy, CURLINFO_COOKIELIST, &list) == CURLE_OK) {
        for (curl_slist* item = list; item; item = item->next)
            ++count;
    }
    curl_slist_free_all(list);
    curl_easy_cleanup(easy);
    return count;
}

} // namespace vorrabine
