// Rendering of the download step: a page that shows next to nothing without its scripts
// is handed to the renderer, and its copy holds what the renderer saw.
#include "crawl/crawl_controller.h"
#include "crawl/download_step.h"
#include "crawl/download_thread.h"
#include "crawl/link_sink.h"
#include "crawl/render_need.h"
#include "output/log.h"
#include "output/thread_status_table.h"
#include "platform/cookie_jar.h"
#include "platform/render_client.h"

#include <mutex>
#include <unistd.h>

namespace vorrabine {
namespace {

// Larger pages are saved as fetched: a page this large shows its content without scripts.
constexpr std::size_t MostRenderedBody = std::size_t{8} * 1024 * 1024;

void noteSandboxOnce()
{
    static std::once_flag noted;
    if (::geteuid() != 0)
        return;
    std::call_once(noted,
                   [] { Log("Pages are rendered without the browser engine's sandbox: the program runs as root."); });
}

} // namespace

bool DownloadStep::mayRender() const
{
    return m_settings.renderPages != Settings::RenderNever && m_record.kind() == LinkKind::Html;
}

bool DownloadStep::readWhole(std::string& body)
{
    // A length known beforehand is taken at once: a large page grown step by step is held
    // up to three times over while it moves.
    const std::uint64_t announced = m_record.contentLength();
    if (announced > 0 && announced <= MostRenderedBody && m_request && !m_request->encoded())
        body.reserve(static_cast<std::size_t>(announced));
    ThreadBuffer& buffer = m_worker.buffer();
    for (;;) {
        const std::size_t got = readNetwork(buffer.readBuffer.data(), buffer.readBuffer.size());
        if (got == 0)
            return true;
        body.append(buffer.readBuffer.data(), got);
        if (!afterBlock(got))
            return false;
    }
}

DownloadStep::RenderOutcome DownloadStep::render(std::string& body, RenderAnswer& answer)
{
    if (body.size() > MostRenderedBody)
        return RenderOutcome::AsFetched;
    if (m_settings.renderPages != Settings::RenderAlways && !PageNeedsRendering(body))
        return RenderOutcome::AsFetched;
    // Said once, for the first page: the others are saved as fetched without a word.
    RenderClient& renderer = m_controller.renderer();
    if (renderer.unavailable())
        return RenderOutcome::AsFetched;
    SetThreadStatus("Rendering " + m_record.displayPath());
    noteSandboxOnce();
    RenderRequest request;
    request.url = m_record.url();
    request.body = body;
    request.userAgent = m_settings.userAgent;
    if (const std::shared_ptr<CookieJar>& cookies = m_controller.cookies())
        request.cookies = cookies->headerFor(m_record.url());
    request.maxScreens = m_settings.renderScreens;
    request.maxMilliseconds = m_settings.renderSeconds * 1000;
    // A Stop ends the rendering as it ends a transfer: the page is kept for the next run.
    answer = renderer.render(request, [this] { return m_controller.transferMustEnd(); });
    if (!answer.rendered && m_controller.transferMustEnd())
        return RenderOutcome::Stopped;
    m_controller.stats().countRendered(answer.rendered);
    if (!answer.rendered) {
        Log("Error rendering " + m_record.url() + " - " + answer.failure + "; the page is saved as fetched");
        return RenderOutcome::AsFetched;
    }
    body = std::move(answer.html);
    answer.html.clear();
    m_rendered = true;
    Log("Rendered " + m_record.url(), true);
    return RenderOutcome::Rendered;
}

void DownloadStep::registerRendered(LinkSink& sink, const RenderAnswer& answer)
{
    for (const std::string& url : answer.resources)
        sink.foundUnwrittenLink(url, FoundLinkFlags::Embedded);
    for (const std::string& url : answer.links)
        sink.foundUnwrittenLink(url, FoundLinkFlags::None);
    for (const std::string& url : answer.routes)
        sink.foundUnwrittenLink(url, FoundLinkFlags::None);
}

} // namespace vorrabine
