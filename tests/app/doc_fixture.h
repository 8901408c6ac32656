#pragma once

#include "app/crawl_finished_signal.h"
#include "app/document_listener.h"
#include "app/end_of_download_actions.h"
#include "app/message_prompt.h"
#include "app/vorrabine_doc.h"
#include "crawl/crawl_controller.h"
#include "filters/filter_tree.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorrabine::test {

// A message box that records every question and gives a fixed answer.
class RecordingPrompt : public MessagePrompt {
public:
    explicit RecordingPrompt(Button answer = Button::Yes) : answer(answer) {}
    Button showMessage(std::string_view text, Icon, Buttons) override
    {
        questions.emplace_back(text);
        return answer;
    }
    Button answer;
    std::vector<std::string> questions;
};

class RecordingEndActions : public EndOfDownloadActions {
public:
    void run(bool aborted) override { runs.push_back(aborted); }
    std::vector<bool> runs;
};

class RecordingListener : public DocumentListener {
public:
    void captionChanged(const std::string& caption) override { captions.push_back(caption); }
    void batchListChanged(const std::vector<std::string>& entries) override { batchRows = entries; }
    void urlBoxSelected(const std::string& text) override { urlBox = text; }
    void crawlEnded(CrawlOutcome outcome) override { outcomes.push_back(outcome); }
    void filterTreeReplaced() override { ++filterReplacements; }
    void batchEntryChanged(std::size_t index, BatchEntryState state) override
    {
        batchStates.emplace_back(index, state);
    }
    std::vector<std::pair<std::size_t, BatchEntryState>> batchStates;
    std::vector<std::string> captions;
    std::vector<std::string> batchRows;
    std::string urlBox;
    std::vector<CrawlOutcome> outcomes;
    int filterReplacements = 0;
};

// Settings a local crawl needs in the store: the save folder, no pauses, two workers.
void StoreTestSettings(const std::string& saveFolder);

// A document over a controller and filter tree of its own, crawling a site served by a
// local test server into a fresh save folder, with a settings store of its own.
class DocFixture : public ::testing::Test {
protected:
    static constexpr std::chrono::seconds CrawlTimeout{60};

    void SetUp() override;

    DocumentHooks hooks(bool commandLineMode = false);
    // The document, made on first use with the hooks above.
    CVorrabineDoc& doc();

    void serve(const std::string& path, const std::string& body, const std::string& type = "text/html");
    // A page whose answer waits until releaseHeld(); waitUntilHeld() returns once it is asked for.
    void serveHeld(const std::string& path, const std::string& body);
    void waitUntilHeld();
    void releaseHeld() { m_release = true; }
    int requests(const std::string& path);
    void startServer();

    // Waits for each crawl-finished notification and hands it to the document until a
    // crawl (or batch) has finished; Ignored when nothing came in time.
    CrawlEnd runToEnd();

    std::filesystem::path savedPath(const std::string& relative) const
    {
        return saveDir.path() / server.siteFolder() / relative;
    }

    ScopedConfigHome config;
    TempDir saveDir;
    LogCapture log;
    TestServer server;
    RecordingPrompt prompt;
    RecordingEndActions endActions;
    RecordingListener listener;
    CrawlFinishedSignal finished;
    FilterTree filter;
    CrawlController controller;
    bool commandLineMode = false;
    std::unique_ptr<CVorrabineDoc> document;

private:
    std::atomic<bool> m_held{false};
    std::atomic<bool> m_release{false};
    std::mutex m_countLock;
    std::map<std::string, int> m_requests;
    bool m_started = false;
};

} // namespace vorrabine::test
