/*
 * Runs the program's real startup inside a temporary folder. The constructor points
 * VORRABINE_CONFIG_HOME and HOME at that folder and writes a settings file into it before anything
 * starts. start builds the notification queue, the frame and the startup object in that order and
 * wires the frame in as the startup's hooks. stop shuts the application down and frees the objects
 * in the reverse order.
 */
#include "tests/ui/window_fixture.h"

#include "app/vorrabine_doc.h"

#include <QStatusBar>
#include <QTest>

#include <filesystem>
#include <fstream>

namespace vorrabine::test {

WindowFixture::WindowFixture()
    : m_config("VORRABINE_CONFIG_HOME", m_folder.str() + "/config"), m_home("HOME", m_folder.str())
{
    std::filesystem::create_directories(m_folder.path() / "config" / "Tallmoor");
    // The settings put the save directory under the temporary folder's "sites" and set a zero
    // worker pause.
    std::ofstream(m_folder.path() / "config" / "Tallmoor" / "current_user.ini")
        << "[Software%5CTallmoor%5CVorrabine%5CGeneral]\n"
        << "Save%20Directory=" << m_folder.str() << "/sites\n"
        << "Worker%20Pause=dword:00000000\n";
}

WindowFixture::~WindowFixture()
{
    // stop ends the application while the temporary folder and environment variables still exist,
    // because those members are destroyed after this body runs.
    stop();
}

void WindowFixture::start(std::optional<std::string> fileOrUrl)
{
    m_views = std::make_unique<ViewNotificationQueue>();
    // The frame keeps the queue by reference, so the queue is made first and freed last.
    m_frame = std::make_unique<CMainFrame>(*m_views);
    StartupOptions options;
    options.commandLine.fileOrUrl = std::move(fileOrUrl);
    options.socketPath = m_folder.str() + "/instance.sock";
    options.desktopFolder = m_folder.str();
    StartupHooks hooks;
    hooks.prompt = &m_prompt;
    hooks.listener = m_frame.get();
    hooks.endActions = m_frame.get();
    hooks.font = m_frame.get();
    hooks.views = m_views.get();
    hooks.network = &m_frame->network();
    hooks.startInstance = StartSingleInstance;
    m_app = std::make_unique<ApplicationStartup>(std::move(options), std::move(hooks));
    (void)m_app->start();
    m_frame->attach(*m_app);
    m_frame->showAsPlaced();
    (void)QTest::qWaitForWindowExposed(m_frame.get());
}

void WindowFixture::stop()
{
    // Does nothing when never started or already stopped, so the destructor after an explicit stop
    // is harmless.
    if (!m_app)
        return;
    if (m_frame->isVisible())
        m_frame->close();
    m_app->shutdown();
    // Freed in the reverse order of creation, because the startup object holds hook pointers into
    // the frame and the queue.
    m_app.reset();
    m_frame.reset();
    m_views.reset();
}

bool WindowFixture::waitForStatus(const QString& text, int timeoutMs)
{
    // qWaitFor keeps processing events between checks and returns false after timeoutMs.
    return QTest::qWaitFor([&] { return m_frame->statusBar()->currentMessage() == text; }, timeoutMs);
}

} // namespace vorrabine::test
