/*
 * Drives an off-the-record web engine view through one page at a time. render() resets state and
 * loads the page; loadFinished starts a periodic tick. Each tick waits for the recorder to report
 * quiet, then scrolls one window, until the page reports its end, maxScreens is reached or the
 * deadline fires. snapshot() then runs a script, and snapshotTaken() builds the answer. finish()
 * is the one exit: it clears m_busy, bumps m_generation so late script callbacks are ignored,
 * stops every timer and hands the answer to Done once.
 */
#include "render/page_renderer.h"

#include "render/page_scripts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkCookie>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace vorrabine {
namespace {

constexpr int WindowWidth = 1280;
constexpr int WindowHeight = 900;
// Every tick only checks whether the network has been quiet long enough; most ticks do nothing.
constexpr int TickMilliseconds = 100;
// How long a page whose time is up may take to hand over its document.
constexpr int SnapshotMilliseconds = 3000;
// Larger bodies are loaded from the network again instead of handed to the engine.
constexpr std::size_t MostHandedBody = std::size_t{1536} * 1024;

// Non-string entries turn into empty text and are dropped along with empty strings.
std::vector<std::string> toStrings(const QJsonArray& array)
{
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(array.size()));
    for (const auto value : array) {
        std::string text = value.toString().toStdString();
        if (!text.empty())
            out.push_back(std::move(text));
    }
    return out;
}

} // namespace

PageRenderer::PageRenderer(QObject* parent)
    : QObject(parent)
      // Off the record: nothing of one crawl's pages stays on disk for the next.
      ,
      m_profile(new QWebEngineProfile(this)),
      m_view(new QWebEngineView(m_profile))
{
    // The interceptor sees every request of this profile's pages, which feeds both the quiet
    // timing and the resource list.
    m_profile->setUrlRequestInterceptor(&m_recorder);
    m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    QWebEngineScript routes;
    routes.setName(QStringLiteral("routes"));
    routes.setSourceCode(RouteRecorderScript());
    // Injected at document creation so history is wrapped before any page script can push a route.
    routes.setInjectionPoint(QWebEngineScript::DocumentCreation);
    routes.setWorldId(QWebEngineScript::MainWorld);
    routes.setRunsOnSubFrames(false);
    m_view->page()->scripts().insert(routes);
    m_view->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    m_view->resize(WindowWidth, WindowHeight);
    m_view->show();

    m_tick.setInterval(TickMilliseconds);
    connect(&m_tick, &QTimer::timeout, this, &PageRenderer::step);
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &PageRenderer::snapshot);
    m_snapshotGuard.setSingleShot(true);
    // The reported limit uses integer seconds: a maxMilliseconds of 20000 plus 3000 reads "23 s".
    // The renderer is then ended because its page process is stuck.
    connect(&m_snapshotGuard, &QTimer::timeout, this, [this] {
        RenderAnswer answer;
        answer.failure = "The page's scripts did not yield within "
            + std::to_string((m_request.maxMilliseconds + SnapshotMilliseconds) / 1000) + " s";
        finish(answer, true);
    });
    connect(m_view->page(), &QWebEnginePage::loadFinished, this, [this](bool) { loaded(); });
    connect(m_view->page(), &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                // Normal ends and ends between pages are not failures.
                if (!m_busy || status == QWebEnginePage::NormalTerminationStatus)
                    return;
                RenderAnswer answer;
                answer.failure = "The browser engine's page process ended abnormally";
                finish(answer, true);
            });
}

PageRenderer::~PageRenderer()
{
    // The view's page must go before the profile it was made with.
    delete m_view;
}

void PageRenderer::render(const RenderRequest& request, Done done)
{
    // The generation is bumped before anything else so callbacks still pending from the previous
    // page are dropped.
    ++m_generation;
    m_request = request;
    m_done = std::move(done);
    m_busy = true;
    m_loaded = false;
    m_stepping = false;
    m_snapshotAsked = false;
    m_screens = 0;
    m_recorder.restart();
    // The profile persists between pages, so an empty agent keeps the previous request's agent.
    if (!request.userAgent.empty())
        m_profile->setHttpUserAgent(QString::fromStdString(request.userAgent));
    setCookies(request);
    // The deadline starts before loading, so load time counts against maxMilliseconds.
    m_deadline.start(static_cast<int>(request.maxMilliseconds));
    const QUrl url(QString::fromStdString(request.url));
    // A body within 1536 KiB is handed over with the URL as its base so relative links resolve. An
    // empty body or a 2 MiB one is fetched again with load().
    if (!request.body.empty() && request.body.size() <= MostHandedBody)
        m_view->page()->setContent(QByteArray::fromStdString(request.body), QStringLiteral("text/html"), url);
    else
        m_view->page()->load(url);
}

// All cookies are cleared first so a page sees only this request's cookies. "a=1; b=2" yields a=1
// and b=2 on the URL's host with path "/", while "x" and "=1" are skipped.
void PageRenderer::setCookies(const RenderRequest& request)
{
    const QUrl url(QString::fromStdString(request.url));
    QWebEngineCookieStore* store = m_profile->cookieStore();
    store->deleteAllCookies();
    const QList<QByteArray> pairs = QByteArray::fromStdString(request.cookies).split(';');
    for (const QByteArray& pair : pairs) {
        const qsizetype equals = pair.indexOf('=');
        if (equals <= 0)
            continue;
        QNetworkCookie cookie(pair.left(equals).trimmed(), pair.mid(equals + 1).trimmed());
        cookie.setDomain(url.host());
        cookie.setPath(QStringLiteral("/"));
        store->setCookie(cookie, url);
    }
}

void PageRenderer::loaded()
{
    // Only the first loadFinished of a page counts; frames and later loads do not restart ticking.
    if (!m_busy || m_loaded)
        return;
    m_loaded = true;
    // Quiet time is counted from the end of the load, not from the last request before it.
    m_recorder.touch();
    m_tick.start();
}

void PageRenderer::step()
{
    if (!m_busy || m_stepping || m_snapshotAsked)
        return;
    if (m_recorder.quietFor() < static_cast<qint64>(m_request.quietMilliseconds))
        return;
    // With maxScreens 0 the page is taken at the first quiet tick without scrolling.
    if (m_screens >= m_request.maxScreens) {
        snapshot();
        return;
    }
    // m_stepping keeps later ticks from starting a second scroll while this one's result is
    // pending.
    m_stepping = true;
    const quint64 generation = m_generation;
    m_view->page()->runJavaScript(ScrollStepScript(), [this, generation](const QVariant& atEnd) {
        if (generation != m_generation || !m_busy)
            return;
        m_stepping = false;
        // The flag describes the position before this scroll, so the last screen has had its quiet
        // time before the snapshot.
        if (atEnd.toBool()) {
            snapshot();
            return;
        }
        ++m_screens;
        // Scroll handlers and observers get their quiet time to ask for more.
        m_recorder.touch();
    });
}

void PageRenderer::snapshot()
{
    if (!m_busy || m_snapshotAsked)
        return;
    // Reached from the deadline or from step(); stopping both timers means neither can ask again,
    // and the guard bounds how long the script may take.
    m_snapshotAsked = true;
    m_tick.stop();
    m_deadline.stop();
    m_snapshotGuard.start(SnapshotMilliseconds);
    const quint64 generation = m_generation;
    m_view->page()->runJavaScript(SnapshotScript(), [this, generation](const QVariant& json) {
        // After the guard has already finished the page, the generation differs and a late result
        // is dropped.
        if (generation == m_generation && m_busy)
            snapshotTaken(json.toString());
    });
}

void PageRenderer::snapshotTaken(const QString& json)
{
    // Text that is not JSON gives an empty object, which fails the page below without ending the
    // renderer.
    const QJsonObject object = QJsonDocument::fromJson(json.toUtf8()).object();
    RenderAnswer answer;
    if (!object.contains(QStringLiteral("html"))) {
        answer.failure = "The rendered document could not be read";
        finish(answer, false);
        return;
    }
    answer.rendered = true;
    answer.html = object.value(QStringLiteral("html")).toString().toStdString();
    answer.links = toStrings(object.value(QStringLiteral("links")).toArray());
    answer.routes = toStrings(object.value(QStringLiteral("routes")).toArray());
    // Resources come in the order of their first request, each once.
    answer.resources = m_recorder.urls();
    finish(answer, false);
}

void PageRenderer::finish(const RenderAnswer& answer, bool endRenderer)
{
    m_busy = false;
    ++m_generation;
    m_tick.stop();
    m_deadline.stop();
    m_snapshotGuard.stop();
    // m_done is moved out before the call, so a Done that starts the next render() installs its
    // callback without it being cleared afterwards.
    Done done = std::move(m_done);
    m_done = nullptr;
    if (done)
        done(answer, endRenderer);
}

} // namespace vorrabine
