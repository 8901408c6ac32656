/*
 * Ties together the crawl controller, the filter tree, the settings store, the registry and the
 * URL history for one download. The constructor gives the controller the filter and the question
 * about continuing a kept crawl, and the destructor removes that question again. go, startDownload
 * and setRoot lead from typed text to a running crawl. recheckPending rebuilds the resume list
 * after the filter changes, and canClose, close and the URL history methods serve the end of a
 * session and the URL box. Questions go to the hooks' prompt when one is set, and otherwise to a
 * headless prompt.
 */
#include "app/vorrabine_doc.h"

#include "app/document_title.h"
#include "app/url_problem.h"
#include "crawl/crawl_controller.h"
#include "crawl/link_record.h"
#include "crawl/view_sink.h"
#include "filters/filter_tree.h"
#include "output/log.h"
#include "resources/string_table.h"

namespace vorrabine {

CVorrabineDoc::CVorrabineDoc(CrawlController& controller, FilterTree& filter, DocumentHooks hooks)
    : m_controller(controller),
      m_filter(filter),
      m_hooks(std::move(hooks)),
      m_store(m_hooks.desktopFolder, filter, m_hooks.prompt, m_hooks.font),
      m_registry(Hive::CurrentUser, ApplicationKey)
{
    m_controller.setFilter(&m_filter);
    // The question captures this, so the destructor clears it before the document is gone.
    m_controller.setContinueQuestion([this] { return continueKeptCrawl(); });
    m_store.applyNotifyVersion(m_controller.settings());
}

CVorrabineDoc::~CVorrabineDoc()
{
    m_controller.setContinueQuestion({});
}

bool CVorrabineDoc::continueKeptCrawl()
{
    // A requested restart wins over command-line mode; only in the window without a restart is the
    // user asked.
    if (m_hooks.restartCrawl)
        return false;
    if (m_hooks.commandLineMode)
        return true;
    return ask("The save folder keeps an unfinished download of this address. Continue it where it stopped?\n\n"
               "No starts it afresh.",
               MessagePrompt::Icon::Question, MessagePrompt::Buttons::YesNo)
        == MessagePrompt::Button::Yes;
}

MessagePrompt::Button CVorrabineDoc::ask(std::string_view text, MessagePrompt::Icon icon,
                                         MessagePrompt::Buttons buttons)
{
    MessagePrompt& prompt = m_hooks.prompt ? *m_hooks.prompt : m_headlessPrompt;
    return prompt.showMessage(text, icon, buttons);
}

void CVorrabineDoc::notifyViews(int code)
{
    m_controller.notifyViews(code, nullptr);
}

void CVorrabineDoc::filterReplaced()
{
    recheckPending();
    listener().filterTreeReplaced();
}

void CVorrabineDoc::recheckPending()
{
    LinkTree& tree = m_controller.tree();
    // States are brought up to date with the new filter before the resume list is built from them.
    tree.reevaluate();
    // After a crawl, Go resumes from the resume list: the links the filter now admits go
    // there, once each, in tree order (none below a page whose links are not followed).
    if (tree.root().state() != LinkState::Pending) {
        m_controller.clearResumeList();
        // This is a depth-first walk with its own stack. Children are pushed last to first, so A,
        // B, C are pushed as C, B, A and A is taken next, which keeps tree order.
        std::vector<LinkRecord*> todo{&tree.root()};
        while (!todo.empty()) {
            LinkRecord* record = todo.back();
            todo.pop_back();
            const LinkRecord* page = record->parentRecord();
            // The root has no parent page, so it is never queued itself.
            if (page && !page->noFollow() && record->state() == LinkState::Pending && record->shouldFetch())
                m_controller.addToResumeList(record);
            for (std::size_t i = record->childCount(); i > 0; --i)
                todo.push_back(record->childRecord(i - 1));
        }
    }
    notifyViews(static_cast<int>(ViewCode::RecordsReevaluated));
}

void CVorrabineDoc::newDocument()
{
    m_path.clear();
    Settings& settings = m_controller.settings();
    (void)m_store.load(settings);
    m_controller.applySettings();
    m_controller.clearResumeList();
    // An empty root: the URL cannot be used, which leaves the root without one.
    (void)m_controller.tree().setRoot("");
    m_controller.tree().clear();
    m_controller.robots().clear();
    SetShowInfoEntries(settings.testFlag(Settings::showInfoEntries));
    updateTitle();
    notifyViews(static_cast<int>(ViewCode::TreeCleared));
}

bool CVorrabineDoc::hasDownload() const
{
    const LinkRecord& root = m_controller.tree().root();
    // Anything below the root, a root that is no longer pending, or a non-empty resume list counts
    // as a download that clearing would lose.
    return root.childCount() > 0 || root.state() != LinkState::Pending || m_controller.resumeListSize() > 0;
}

bool CVorrabineDoc::confirmClear()
{
    // The question is asked only when there is something to lose.
    return !hasDownload()
        || ask(LoadString(ClearDownloadQuestion), MessagePrompt::Icon::Question, MessagePrompt::Buttons::YesNo)
        == MessagePrompt::Button::Yes;
}

bool CVorrabineDoc::setRoot(std::string_view url, bool ask)
{
    if (ask && !confirmClear())
        return false;

    // The resume list points into the tree that is about to go.
    m_controller.clearResumeList();
    m_controller.robots().clear();
    m_controller.applySettings();
    // The views hear TreeCleared even when the URL is refused; only the title waits for an
    // accepted URL.
    const bool accepted = m_controller.tree().setRoot(url);
    if (accepted)
        updateTitle();
    notifyViews(static_cast<int>(ViewCode::TreeCleared));
    return accepted;
}

bool CVorrabineDoc::startDownload(std::string_view url)
{
    // Set root empties what running workers use.
    if (m_controller.running())
        return false;
    const LinkRecord& root = m_controller.tree().root();
    // When the text matches the current root, either as given or as found, the tree is kept so the
    // crawl carries on. Otherwise the root is replaced without a question, and text it refuses is
    // logged.
    if (!SameRootUrl(url, root.url()) && !SameRootUrl(url, root.foundUrl()) && !setRoot(url, false)) {
        Log(UrlProblemText(url));
        return false;
    }

    // The flag is raised before the crawl starts and lowered again, after the workers have ended,
    // when there was nothing to do.
    m_downloading = true;
    m_controller.applySettings();
    if (m_controller.startCrawl()) {
        notifyViews(static_cast<int>(ViewCode::CrawlStarted));
        return true;
    }
    m_controller.waitForWorkers();
    Log(LoadString(NothingToDoText));
    m_downloading = false;
    return false;
}

bool CVorrabineDoc::go(std::string_view url)
{
    // Go does nothing while a download runs.
    if (m_downloading)
        return false;
    m_controller.resetStopState();
    // When nextEntry returns true, Go counts as handled and the typed text is not looked at.
    if (nextEntry())
        return true;
    // Typed text is checked first, so the user is told why it is not an address.
    if (!rootUrlFor(url)) {
        const std::string problem = UrlProblemText(url);
        Log(problem);
        (void)ask(problem, MessagePrompt::Icon::Warning, MessagePrompt::Buttons::Ok);
        return false;
    }
    return startDownload(url);
}

std::optional<std::string> CVorrabineDoc::rootUrlFor(std::string_view text) const
{
    // A scratch record reads the text as the tree would, without touching the tree.
    LinkRecord scratch(m_controller.context());
    if (!scratch.initialise(nullptr, text, 0))
        return std::nullopt;
    return scratch.url();
}

void CVorrabineDoc::stopDownload(bool abortNow)
{
    // Without a running download there is nothing to stop.
    if (m_downloading)
        m_controller.stop(abortNow);
}

void CVorrabineDoc::updateTitle()
{
    // Without a workingOffline hook the title treats the program as online.
    const bool offline = m_hooks.workingOffline && m_hooks.workingOffline();
    m_title = DocumentTitle(m_controller.tree().root().url(), offline);
    listener().captionChanged(WindowCaption(m_title));
}

bool CVorrabineDoc::canClose()
{
    if (!m_downloading)
        return true;
    // Answering No keeps the window open and the download running.
    if (ask(LoadString(CloseWhileDownloadingQuestion), MessagePrompt::Icon::Warning, MessagePrompt::Buttons::YesNo)
        != MessagePrompt::Button::Yes)
        return false;
    // Running transfers end at once; what they wrote stays for resuming.
    m_controller.stop(true);
    m_controller.waitForWorkers();
    return true;
}

bool CVorrabineDoc::close()
{
    // Closing saves the settings, and the result is whether that save succeeded.
    return saveSettings();
}

bool CVorrabineDoc::saveSettings()
{
    return m_store.save(m_controller.settings());
}

void CVorrabineDoc::loadUrlHistory()
{
    m_history.load(m_registry);
}

bool CVorrabineDoc::commitUrlHistory(std::string_view text)
{
    return m_history.commit(text, m_registry);
}

bool CVorrabineDoc::clearUrlHistory()
{
    return m_history.clear(m_registry);
}

bool CVorrabineDoc::toggleNotifyNewRelease()
{
    return m_store.toggleNotifyNewRelease(m_controller.settings());
}

} // namespace vorrabine
