// The request half of the download step: robots.txt, the GET request with the crawl's
// headers, the status codes, redirects, retries and what the response headers say.
#include "crawl/crawl_controller.h"
#include "crawl/download_step.h"
#include "crawl/download_thread.h"
#include "crawl/link_tree.h"
#include "crawl/local_path.h"
#include "crawl/password_prompt.h"
#include "crawl/robots_fetch.h"
#include "crawl/site_credentials.h"
#include "crawl/tick.h"
#include "crawl/view_sink.h"
#include "output/format.h"
#include "output/known_file_types.h"
#include "output/log.h"
#include "output/thread_status_table.h"
#include "platform/http_connection.h"
#include "platform/internet_time.h"
#include "platform/retry_after.h"
#include "platform/url_parse.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <strings.h>
#include <vector>

namespace vorrabine {
namespace {

// Elapsed time below which no remaining time is estimated.
constexpr std::uint32_t EstimateAfterMs = 5001;
// A 500, 502 or 504 is asked for again this many times, after 1 s, then 2 s, unless the
// server names its own pause.
constexpr int ServerErrorRetries = 2;
constexpr std::chrono::milliseconds FirstServerErrorPause{1000};

// Response headers that may name the object's own URL, in the order they are asked.
constexpr std::array<std::string_view, 9> CanonicalHeaders = {
    "Content-Location",    "Referer",  "Orig-URI", "URI",       "Content-Base",
    "Content-Description", "Location", "Link",     "Forwarded",
};

struct StatusName {
    int code;
    const char* name;
};

constexpr StatusName StatusNames[] = {
    {203, "HTTP_STATUS_PARTIAL"},         {204, "HTTP_STATUS_NO_CONTENT"},     {300, "HTTP_STATUS_AMBIGUOUS"},
    {400, "HTTP_STATUS_BAD_REQUEST"},     {401, "HTTP_STATUS_DENIED"},         {402, "HTTP_STATUS_PAYMENT_REQ"},
    {403, "HTTP_STATUS_FORBIDDEN"},       {404, "HTTP_STATUS_NOT_FOUND"},      {405, "HTTP_STATUS_BAD_METHOD"},
    {406, "HTTP_STATUS_NONE_ACCEPTABLE"}, {407, "HTTP_STATUS_PROXY_AUTH_REQ"}, {408, "HTTP_STATUS_REQUEST_TIMEOUT"},
    {409, "HTTP_STATUS_CONFLICT"},        {410, "HTTP_STATUS_GONE"},           {500, "HTTP_STATUS_SERVER_ERROR"},
    {501, "HTTP_STATUS_NOT_SUPPORTED"},   {502, "HTTP_STATUS_BAD_GATEWAY"},    {503, "HTTP_STATUS_SERVICE_UNAVAIL"},
    {504, "HTTP_STATUS_GATEWAY_TIMEOUT"},
};

std::string Lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// A header value that cannot be a URL reference ("<...>; rel=x", "for=1.2.3.4") is not
// taken as the object's own address.
bool LooksLikeUrl(std::string_view value)
{
    return value.find_first_of(" \t<>;\"") == std::string_view::npos;
}

} // namespace

std::string StatusLineText(int status, const std::string& url)
{
    std::string name;
    for (const StatusName& entry : StatusNames)
        if (entry.code == status)
            name = entry.name;
    if (name.empty()) {
        const char* kind = status >= 200 && status <= 299 ? " Success"
            : status >= 300 && status <= 399              ? " Information"
            : status >= 400 && status <= 499              ? " Request error"
            : status >= 500 && status <= 599              ? " Server error"
                                                          : " Unknown";
        name = std::string(kind) + ", " + std::to_string(status);
    }
    return "Status: " + name + " - " + url;
}

std::string PrintableText(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = ' ';
    return out;
}

bool ConnectionFailureStopsCrawl(CrawlController& controller, const LinkRecord& record)
{
    const LinkRecord& root = controller.tree().root();
    return strcasecmp(root.host().c_str(), record.host().c_str()) == 0 && root.port() == record.port();
}

bool DownloadStep::robotsAllowed()
{
    const RobotsReading reading = m_settings.robotsStandard ? RobotsReading::Standard : RobotsReading::Classic;
    InternetError failure;
    RobotsFetch fetch = [this, &failure](const std::string&, std::uint16_t, RobotsReading how) {
        SetThreadStatus("Reading robots file.");
        RobotsAnswer answer = FetchRobotsFile(m_connection, m_controller.requestHeaders(), how);
        failure = answer.failure;
        return answer;
    };
    if (m_controller.robots().allowed(m_record.host(), m_record.port(), m_record.object(), fetch, reading))
        return true;
    // The server did not answer at all: this record fails with that cause, as its own
    // request would (a server that cannot be reached is no robots.txt refusal).
    if (failure)
        throw NetworkFailure{failure};
    m_record.setInfo("Excluded by the server's robots.txt");
    return false;
}

void DownloadStep::openRequest()
{
    const LinkRecord* parent = m_record.parentRecord();
    m_request = m_connection.openRequest(m_record.object(), parent ? parent->foundUrl() : std::string());

    std::string headers = m_controller.requestHeaders();
    // A page whose local copy carries a date asks whether it changed since; a 304 then
    // lets the copy be read instead of the network.
    if (std::optional<FileTime> since = m_record.ifModifiedSince()) {
        // The ETag the copy was saved with names it exactly, also where the server sent no
        // date; a server that sent one weighs the date alone when both come (nginx does,
        // and answers 200 to a date it did not send).
        if (std::optional<std::string> tag =
                m_controller.tree().index().entityTagOf(m_record.localPath(), m_record.url()))
            headers += "If-None-Match: " + *tag + "\r\n";
        else
            headers += "If-Modified-Since: " + FormatInternetTime(*since) + "\r\n";
    }
    (void)m_request->addHeaders(headers);
    // The site's credentials go to its own server alone, in answer to its challenge; the
    // proxy's go with the session (see CrawlController::sessionOptions).
    if (std::optional<SiteCredential> credential = CredentialFor(m_controller.context(), m_settings, m_record))
        m_request->setCredential(std::move(*credential));
    // Sizes and resume offsets are those of the local file: a server that compresses
    // would count other bytes.
    if (m_settings.testFlag(Settings::resumePartialFiles) && hasLocalCopy())
        m_request->askUncompressed();
}

bool DownloadStep::request()
{
    openRequest();
    int status = 0;
    for (;;) {
        SetThreadStatus("Requesting " + m_record.url() + "...");
        if (!m_request->send()) {
            if (m_request->lastError())
                throw NetworkFailure{m_request->lastError()};
        }
        status = m_request->statusCode();
        m_status = status;
        if (status == 0) {
            Log("Error sending request for " + m_record.object());
            return false;
        }
        PasswordPrompt* prompt = m_controller.passwordPrompt();
        const bool refused = status == 401 || status == 407;
        if (!refused || !prompt || !m_settings.testFlag(Settings::promptForPassword)
            || !prompt->askAgain(m_record, status))
            break;
        openRequest(); // with the credentials the user has just given
    }

    if (status < 301 || status > 304) {
        if (status != 401 && status != 407 && status != 429 && status != 503)
            SetThreadStatus("Received response");
    }
    switch (status) {
    case 301:
    case 302:
    case 303:
        redirect();
        return false;
    case 304:
        m_record.setInfo("Received response - file unchanged");
        SetThreadStatus("Received response - file unchanged");
        m_record.addFlags(LinkFlag::Unchanged);
        return true;
    case 401:
    case 407:
        // Nobody can be asked for a password here: the record fails with the answer.
        statusLine(status);
        return false;
    case 429:
    case 503: {
        m_record.setState(LinkState::Pending);
        const std::chrono::milliseconds pause = backOff(status);
        if (retry(status == 503 ? "Service temporarily unavailable" : "Too many requests"))
            m_requeueDelay = pause;
        else
            statusLine(status);
        m_request->close();
        return false;
    }
    case 500:
    case 502:
    case 504:
        // A passing fault of the server or of a gateway in front of it.
        if (retryServerError(status)) {
            m_request->close();
            return false;
        }
        break;
    default:
        break;
    }
    if (status < 200 || status > 306) {
        statusLine(status);
        m_request->close();
        return false;
    }
    if (status == 203 || status == 206)
        Log("Partial content returned. Retry...?");
    else if (status != 200)
        statusLine(status);
    return acceptResponse(status);
}

bool DownloadStep::acceptResponse(int)
{
    adoptCanonicalUrl();

    const std::string type = m_request->header("Content-Type").value_or(std::string());
    if (!type.empty())
        (void)AddKnownFileType(type);
    m_record.setContentType(type.empty() ? "unknown" : type);
    decideKind();
    if (m_settings.modernPages)
        nameToOpenAsPage();

    if (m_request->fromCache())
        m_record.addFlags(LinkFlag::FromCache);

    std::uint64_t length = 0;
    if (std::optional<std::uint64_t> announced = m_request->contentLength())
        length = *announced;
    else if (std::optional<std::size_t> ready = m_request->bytesAvailable())
        length = *ready;
    m_record.setContentLength(length);

    if (std::optional<std::string> modified = m_request->header("Last-Modified"))
        if (std::optional<FileTime> when = ParseHttpDate(*modified))
            m_record.setServerModified(*when);

    ApplyFilterCheck(m_record);
    return m_record.shouldFetch();
}

void DownloadStep::adoptCanonicalUrl()
{
    std::string value;
    for (std::string_view name : CanonicalHeaders) {
        std::optional<std::string> found = m_request->header(name);
        if (found && !found->empty() && LooksLikeUrl(*found)) {
            value = *found;
            break;
        }
    }
    const std::string oldUrl = m_record.url();
    if (value.empty() || value == oldUrl)
        return;
    const std::string base = m_record.baseHref().empty() ? oldUrl : m_record.baseHref();
    CombineOptions options;
    options.decode = true;
    std::optional<std::string> combined = CombineUrl(base, value, options);
    if (!combined || *combined == oldUrl)
        return;
    const std::string oldLocalPath = m_record.localPath();
    if (m_record.setUrl(*combined)) {
        m_controller.tree().recordRedirect(oldUrl, m_record);
        keepOldLocalName(m_record, oldLocalPath);
    }
}

void DownloadStep::keepOldLocalName(LinkRecord& record, const std::string& oldLocalPath)
{
    // Only saved pages with rewritten links can point at the old name.
    if (m_settings.testFlag(Settings::saveToDisk) && m_settings.testFlag(Settings::adjustLinks))
        m_controller.tree().stubs().addAlias(record, oldLocalPath);
}

void DownloadStep::nameToOpenAsPage()
{
    const std::optional<std::string> path = PathThatOpensAs(m_record.localPath(), m_record.contentType());
    if (!path)
        return;
    // Pages saved before now point at the old name; the end of the crawl mends them.
    m_record.setLocalPath(*path);
    m_controller.tree().index().add(*path, m_record.url());
}

void DownloadStep::decideKind()
{
    if (m_record.hasFlags(LinkFlag::FlashParameter)) {
        char head[3] = {};
        std::size_t got = 0;
        while (got < sizeof head) {
            std::optional<std::size_t> n = m_request->read(head + got, sizeof head - got);
            if (!n)
                throw NetworkFailure{m_request->lastError()};
            if (*n == 0)
                break;
            got += *n;
        }
        if (got == 3 && head[0] == '<' && (head[1] == 'h' || head[1] == 'H') && (head[2] == 't' || head[2] == 'T')) {
            m_record.setKind(LinkKind::Html);
            m_record.setContentType("text/html");
        } else if (got == 3 && head[0] == 'F' && head[1] == 'W' && head[2] == 'S') {
            m_record.setKind(LinkKind::Flash);
            m_record.setContentType("application/x-shockwave-flash");
        } else {
            m_record.setKind(LinkKind::Binary);
            m_record.setContentType("binary");
        }
        if (got > 0 && !m_request->seek(0))
            throw NetworkFailure{m_request->lastError()};
        return;
    }
    const std::string type = Lower(m_record.contentType());
    if (type.find("css") != std::string::npos)
        m_record.setKind(LinkKind::Css);
    else if (type.find("html") != std::string::npos || type.find("text") != std::string::npos)
        m_record.setKind(LinkKind::Html);
    else if (type == "application/octet-stream" || type == "application/x-shockwave-flash")
        m_record.setKind(LinkKind::Flash);
    else
        m_record.setKind(LinkKind::Binary);
}

void DownloadStep::redirect()
{
    const std::string& headers = m_request->rawHeaders();
    static constexpr std::string_view Marker = "location: ";
    // Header names are matched in any letter case: HTTP/2 answers send them in lower case.
    const std::string lower = Lower(headers);
    const std::size_t at = lower.find(Marker);
    m_request->close();
    if (at == std::string::npos) {
        m_record.setState(LinkState::Failed);
        m_record.setInfo("Redirection with no destination.");
        Log("Redirection with no destination - " + m_record.url());
        return;
    }
    const std::size_t start = at + Marker.size();
    const std::size_t lineEnd = headers.find('\n', start);
    if (lineEnd == std::string::npos)
        return;
    std::string target = headers.substr(start, lineEnd - start);
    if (!target.empty() && target.back() == '\r')
        target.pop_back();
    const std::string oldUrl = m_record.url();
    // A Location relative to the object ("new.html", "/dir/new.html") is resolved
    // against its URL; an absolute one comes out of the combiner unchanged.
    if (!ParseUrl(target))
        if (std::optional<std::string> combined = CombineUrl(oldUrl, target); combined && ParseUrl(*combined))
            target = *combined;
    // The destination already has a record of its own, which fetches it: this one ends
    // here, so that no two records write the same file.
    if (LinkRecord* known = m_controller.tree().registry().find(target); known && known != &m_record) {
        // Noted first: a worker closing a loop through this record replaces the note.
        const std::string note = oldUrl + " redirected to " + target;
        m_record.setInfo(note);
        if (redirectLoop(oldUrl, target))
            return;
        keepOldLocalName(*known, m_record.localPath());
        Log(note, true);
        m_redirectedToKnown = true;
        return;
    }
    // Every redirect spends an attempt: with none left the record has gone round in a
    // loop, or down a longer chain than the crawl follows.
    if (m_record.retriesLeft() < 1) {
        const std::string text = "Redirect loop - " + oldUrl + " redirected to " + target;
        Log(text);
        m_record.setInfo(text);
        m_record.setState(LinkState::Failed);
        return;
    }
    const std::string oldLocalPath = m_record.localPath();
    if (!m_record.setUrl(target)) {
        m_record.setInfo("Redirection with no destination.");
        m_record.setState(LinkState::Failed);
        return;
    }
    m_controller.tree().recordRedirect(oldUrl, m_record);
    keepOldLocalName(m_record, oldLocalPath);
    const std::string note = oldUrl + " redirected to " + m_record.url();
    m_record.setInfo(note);
    Log(note, true);
    (void)retry(nullptr);
}

bool DownloadStep::redirectLoop(const std::string& oldUrl, const std::string& target)
{
    const std::vector<std::string> loop =
        m_controller.tree().redirects().rememberUnlessLoop(UrlRegistry::keyOf(oldUrl), target);
    if (loop.empty())
        return false;
    // Nothing in a loop can be saved: every record of it fails, each with its own line.
    const auto fail = [](LinkRecord& record, const std::string& from, const std::string& to) {
        const std::string text = "Redirect loop - " + from + " redirected to " + to;
        const LinkState before = record.exchangeState(LinkState::Failed);
        if (before != LinkState::Failed) {
            record.setInfo(text);
            Log(text);
        }
        return before;
    };
    (void)fail(m_record, oldUrl, target);
    for (std::size_t i = 0; i < loop.size(); ++i) {
        LinkRecord* record = m_controller.tree().registry().find(loop[i]);
        // A record that followed its redirect further carries the new URL and meets the
        // loop on its own.
        if (!record || record == &m_record || UrlRegistry::keyOf(record->url()) != UrlRegistry::keyOf(loop[i]))
            continue;
        // The others ended at their redirect. One whose worker is still finishing it
        // sees the failure and counts it; a finished one is counted here.
        if (fail(*record, loop[i], i + 1 < loop.size() ? loop[i + 1] : oldUrl) != LinkState::Complete)
            continue;
        m_controller.stats().countFailed();
        m_controller.notifyViews(static_cast<int>(ViewCode::RecordChanged), record);
    }
    return true;
}

bool DownloadStep::retry(const char* message)
{
    const int left = m_record.retriesLeft();
    // With no attempt left the caller logs the failure itself.
    if (left < 1)
        return false;
    if (message) {
        char text[64];
        std::snprintf(text, sizeof text, " (%d attempts remaining)", left);
        Log("Retrying " + m_record.object() + " - " + message + text);
    }
    m_record.setRetriesLeft(static_cast<std::int16_t>(left - 1));
    // The record goes back to the queue once this step has let go of it, so that no
    // second worker can take it while this one still holds it.
    m_requeue = true;
    m_record.setState(LinkState::Redirected);
    return true;
}

bool DownloadStep::retryServerError(int status)
{
    const int spent = m_controller.context().retryCount - m_record.retriesLeft();
    if (spent >= ServerErrorRetries || m_record.retriesLeft() < 1)
        return false;
    std::chrono::milliseconds pause = backOff(status);
    if (pause == std::chrono::milliseconds::zero())
        pause = FirstServerErrorPause * (1 << spent);
    Log("Retrying " + m_record.object() + " in " + std::to_string(pause.count() / 1000) + " s - "
        + StatusLineText(status, m_record.url()) + " (retry " + std::to_string(spent + 1) + " of "
        + std::to_string(ServerErrorRetries) + ")");
    (void)retry(nullptr);
    m_requeueDelay = pause;
    return true;
}

std::chrono::milliseconds DownloadStep::backOff(int status)
{
    const std::optional<std::string> value = m_request->header("Retry-After");
    if (!value || m_record.retriesLeft() < 1)
        return std::chrono::milliseconds::zero();
    const std::optional<std::chrono::seconds> asked = ParseRetryAfter(*value, std::chrono::system_clock::now());
    if (!asked || asked->count() == 0)
        return std::chrono::milliseconds::zero();
    const std::chrono::seconds wait = std::min(*asked, MaxRetryAfter);
    std::string text = "Server " + m_record.host() + " asked for a pause (status " + std::to_string(status)
        + "): " + m_record.object() + " is asked for again in " + std::to_string(wait.count()) + " s";
    if (wait < *asked)
        text += " (it asked for " + std::to_string(asked->count()) + " s; " + std::to_string(MaxRetryAfter.count())
            + " s is the longest pause)";
    Log(text);
    return wait;
}

void DownloadStep::statusLine(int status)
{
    const std::string text = StatusLineText(status, m_record.url());
    Log(text);
    m_record.setInfo(text);
}

void DownloadStep::showProgress()
{
    const std::uint64_t read = m_record.bytesRead();
    const std::uint64_t length = m_record.contentLength();
    std::string figure;
    if (length != 0 && length >= read) {
        const std::uint64_t percent = read * 100 / length;
        figure = std::to_string(percent) + "%";
        const std::uint32_t elapsed = m_record.elapsed();
        if (elapsed >= EstimateAfterMs && percent > 0) {
            const double remaining = static_cast<double>(elapsed) / static_cast<double>(percent)
                * static_cast<double>(100 - percent) / 1000.0;
            const auto seconds = static_cast<std::int64_t>(remaining);
            if (seconds != 0)
                figure += " - " + FormatDuration(static_cast<double>(seconds)) + " remaining";
        }
    } else {
        figure = FormatSize(static_cast<std::int64_t>(read));
    }
    std::string path = m_record.hasFlags(LinkFlag::FromLocalCopy) ? m_record.localPath() : m_record.displayPath();
    if (m_record.hasFlags(LinkFlag::FromCache))
        path += " - cached";
    SetThreadStatus("Reading " + path + " (" + figure + ")");
}

} // namespace vorrabine
