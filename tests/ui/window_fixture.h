#pragma once

#include "app/application_startup.h"
#include "app/ui/main_frame.h"
#include "tests/support/temp_dir.h"
#include "views/view_notification_queue.h"

#include <QString>

#include <memory>
#include <optional>
#include <string>

namespace vorrabine::test {

// Answers every question of the engine at once, remembering the texts.
class AnsweringPrompt : public MessagePrompt {
public:
    Button showMessage(std::string_view text, Icon, Buttons buttons) override
    {
        texts.emplace_back(text);
        return buttons == Buttons::Ok || buttons == Buttons::OkCancel ? Button::Ok : answer;
    }
    Button answer = Button::Yes;
    std::vector<std::string> texts;
};

// The program's window over settings of its own in a temporary folder, started the way
// the program starts it.
class WindowFixture {
public:
    WindowFixture();
    ~WindowFixture();

    // Starts the application and shows the window; with a file parameter it is opened.
    void start(std::optional<std::string> fileOrUrl = std::nullopt);
    // Closes the window (its layout is written) and ends the application.
    void stop();

    CMainFrame& frame() { return *m_frame; }
    ApplicationStartup& application() { return *m_app; }
    CVorrabineDoc& document() { return m_app->document(); }
    CrawlController& controller() { return m_app->controller(); }
    AnsweringPrompt& prompt() { return m_prompt; }
    const TempDir& folder() const { return m_folder; }
    std::string configFolder() const { return m_folder.str() + "/config"; }
    // Waits (running the event loop) until the status bar says so.
    bool waitForStatus(const QString& text, int timeoutMs = 30000);

private:
    TempDir m_folder;
    ScopedEnvironment m_config;
    ScopedEnvironment m_home;
    AnsweringPrompt m_prompt;
    std::unique_ptr<ViewNotificationQueue> m_views;
    std::unique_ptr<CMainFrame> m_frame;
    std::unique_ptr<ApplicationStartup> m_app;
};

} // namespace vorrabine::test
