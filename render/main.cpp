// vorrabine-render: renders pages in a browser engine for the crawl, one request at a time
// over the descriptor the crawl handed it (see platform/render_client.h). It needs no
// display: it draws off screen.
#include "render/page_renderer.h"
#include "render/render_channel.h"

#include <QApplication>

#include <unistd.h>

namespace {

constexpr int CrawlChannel = 3;

void prepareEnvironment()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The engine's sandbox cannot start for the superuser; only then does it go, and the
    // crawl says so in its log.
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // No GPU off screen, and a small /dev/shm (containers) must not crash the page process.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-dev-shm-usage --mute-audio");
    qputenv("QT_LOGGING_RULES", "*.debug=false;js.*=false");
}

} // namespace

int main(int argc, char** argv)
{
    // No parent-death signal: it follows the thread that started the renderer, and a crawl's
    // workers come and go. A crawl that ends, however, closes the channel, and that ends
    // the renderer.
    prepareEnvironment();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    vorrabine::RenderChannel channel(CrawlChannel);
    vorrabine::PageRenderer renderer;
    QObject::connect(&channel, &vorrabine::RenderChannel::closed, &app, [] { QCoreApplication::exit(0); });
    QObject::connect(&channel, &vorrabine::RenderChannel::requested, &renderer,
                     [&channel, &renderer](const vorrabine::RenderRequest& request) {
                         renderer.render(request, [&channel](const vorrabine::RenderAnswer& answer, bool end) {
                             // A renderer stuck on a page, or whose crawl went away, ends.
                             if (!channel.send(answer) || end)
                                 QCoreApplication::exit(1);
                         });
                     });
    return app.exec();
}
