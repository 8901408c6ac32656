/*
 * Fetches the release list over a worker's session and runs the process-wide new-release check
 * with it. RunReleaseCheck returns at once when NewReleaseCheck reports itself done. Otherwise it
 * fills a NewReleaseCheckSetup with callbacks and passes it, with the record's URL, to that check.
 * The callbacks are bound to the session (fetching, offline state) and to the crawl settings (the
 * notify flag and turning it off).
 */
#include "crawl/release_check.h"

#include "crawl/crawl_controller.h"
#include "output/version_check.h"
#include "platform/http_connection.h"
#include "platform/internet_session.h"

namespace vorrabine {
namespace {

std::optional<ReleaseAnswer> FetchReleaseList(InternetSession& session, const ReleaseRequest& request)
{
    ConnectionResult opened = session.openConnection(request.host, request.port, false);
    if (!opened.connection)
        return std::nullopt;
    std::unique_ptr<HttpRequest> get = opened.connection->openRequest(request.object, request.referer);
    if (!request.ifModifiedSince.empty())
        (void)get->addHeaders("If-Modified-Since: " + request.ifModifiedSince + "\r\n");
    // A failed send or a zero status gives no answer, just as a failed open or read does.
    if (!get->send() || get->statusCode() == 0)
        return std::nullopt;
    ReleaseAnswer answer;
    answer.status = get->statusCode();
    answer.lastModified = get->header("Last-Modified").value_or(std::string());
    char block[1024];
    // The limit is checked before each read, so the body can pass MaxReleaseAnswerBytes by up to
    // 1023 bytes from the last block.
    while (answer.body.size() < MaxReleaseAnswerBytes) {
        std::optional<std::size_t> got = get->read(block, sizeof block);
        if (!got)
            return std::nullopt;
        if (*got == 0)
            break;
        answer.body.append(block, *got);
    }
    return answer;
}

} // namespace

void RunReleaseCheck(CrawlController& controller, InternetSession& session, const LinkRecord& record,
                     const ReleaseAnnouncer& announce)
{
    NewReleaseCheck& check = NewReleaseCheck::instance();
    if (check.done())
        return;
    NewReleaseCheckSetup setup;
    setup.notify = controller.settings().testFlag(Settings::notifyNewRelease);
    // These callbacks hold references to the session and the controller, which must outlive any
    // call of them.
    setup.fetch = [&session](const ReleaseRequest& request) { return FetchReleaseList(session, request); };
    setup.workingOffline = [&session] { return session.offline(); };
    // Without an announcer the setup keeps its default announce.
    if (announce)
        setup.announce = announce;
    setup.stopNotifying = [&controller] { controller.settings().setFlag(Settings::notifyNewRelease, false); };
    (void)check.run(setup, record.url());
}

} // namespace vorrabine
