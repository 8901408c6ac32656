/*
 * Implements the main window's commands. connectCommands ties each command number's action to a
 * handler. updateCommands recomputes every action's enabled and checked state from scratch, using
 * whether the window is idle, whether a document is attached, the controller's settings flags,
 * dock visibility and the active view's selected record. Most handlers that change the document
 * return early unless a document exists and no download runs, and most end by calling
 * updateCommands so the actions match the new state. The URL box is refilled from the document's
 * URL history, and the text being typed is kept across each refill.
 */
#include "app/application_startup.h"
#include "app/ui/batch_window.h"
#include "app/ui/command_ids.h"
#include "app/ui/favourites_menu.h"
#include "app/ui/filter_bar.h"
#include "app/ui/first_run_dialogs.h"
#include "app/ui/help_topics.h"
#include "app/ui/main_frame.h"
#include "app/ui/options_command.h"
#include "app/ui/schedule_dialog.h"
#include "app/vorrabine_doc.h"
#include "crawl/crawl_controller.h"
#include "crawl/link_record.h"
#include "resources/string_table.h"
#include "views/file_dialog_folder.h"
#include "views/link_list_model.h"
#include "views/link_view_updater.h"
#include "views/log_bar.h"
#include "views/vorrabine_details_view.h"
#include "views/vorrabine_tree_view.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QSplitter>
#include <QStatusBar>
#include <QUrl>

#include <cstdio>

namespace vorrabine {
namespace {

// String-table entry for the message shown when a link's local copy is missing; openLocally
// replaces the first "%s" in it with the local path.
constexpr int MissingLocalFileText = 31073;
// Qt file-dialog filter for the profile dialogs: profiles with the ".vorr" extension first, then
// any file.
constexpr const char* ProfileFilter = "Vorrabine Profiles (*.vorr);;All Files (*)";

// Help Topics opens the help's first page.
constexpr int DefaultHelpContext = 0;

} // namespace

// True before attach (no document) or while the document is not downloading; commands that need a
// document also test hasDocument separately.
bool CMainFrame::idle() const
{
    return !m_document || !m_document->downloading();
}

// Falls back to the tree view until some view has recorded itself as active.
CVorrabineView& CMainFrame::activeView() const
{
    return m_activeView ? *m_activeView : *static_cast<CVorrabineView*>(m_tree);
}

void CMainFrame::connectCommands()
{
    using namespace command;
    // Connects the action for a command number to a handler; action(id) must yield an action for
    // every id wired below.
    auto on = [this](int id, auto handler) { connect(action(id), &QAction::triggered, this, handler); };
    on(Go, [this] { go(); });
    // Only a running download is asked to stop; then the stopping message and Stop's checked state
    // (controller in Stopping) are refreshed.
    on(Stop, [this] {
        if (m_document && m_document->downloading())
            m_document->stopDownload();
        showStopping();
        updateCommands();
    });
    // Options runs only when attached and idle, but commands refresh either way so changed
    // settings flags show in the checked items.
    on(Options, [this] {
        if (m_application && idle())
            RunOptionsCommand(*this, *m_application);
        updateCommands();
    });
    on(OpenProfile, [this] { openProfile(); });
    on(SaveProfileAs, [this] { saveProfileAs(); });
    on(SaveProfile, [this] { saveProfile(); });
    // The schedule dialog gets the profile path only when it ends in ".vorr"; for any other path,
    // including an empty one, it gets an empty string.
    on(ScheduleUpdates, [this] {
        const std::string& profile = m_document->path();
        CScheduleDialog dialog(profile.ends_with(".vorr") ? QString::fromStdString(profile) : QString(), this);
        dialog.exec();
    });
    on(Exit, [this] { close(); });
    // Show All Links changes which records are listed, so the updater rebuilds the views; Link
    // Titles (below) changes only the drawn text, so repainting both viewports is enough.
    on(AllLinks, [this] {
        toggleFlag(Settings::showAllLinks);
        m_updater->rebuild();
    });
    on(LinkTitles, [this] {
        toggleFlag(Settings::showLinkTitles);
        m_tree->viewport()->update();
        m_details->viewport()->update();
    });
    on(ClearLog, [this] { m_logBar->clear(); });
    on(ClearUrlHistory, [this] { clearUrlHistory(); });
    on(ClearLinks, [this] { clearLinks(); });
    on(FocusUrlBox, [this] {
        m_urlBox->setFocus();
        m_urlBox->lineEdit()->selectAll();
    });
    on(OpenLink, [this] { openLink(); });
    on(OpenLocally, [this] { openLocally(); });
    on(Exclude, [this] { excludeLink(); });
    on(SetAsRoot, [this] { setAsRoot(); });
    on(MinimizeToTray, [this] { toggleFlag(Settings::minimizeToTray); });
    on(AnimateTrayIcon, [this] { toggleFlag(Settings::animateTrayIcon); });
    on(Restore, [this] { activate(); });
    // The toggle's result is ignored; the check mark comes back from the notifyNewRelease flag in
    // updateCommands.
    on(CheckNewReleases, [this] {
        if (m_document)
            (void)m_document->toggleNotifyNewRelease();
        updateCommands();
    });
    on(HelpTopics, [this] { showHelp(DefaultHelpContext); });
    on(About, [this] { ShowAboutBox(this); });
    // Each id is captured by value so one handler serves all four edit commands, and likewise the
    // five saved-filter commands below.
    for (int id : {Copy, Cut, Paste, Undo})
        on(id, [this, id] { editCommand(id); });
    for (int id : {FilterWizard, FilterSave, FilterLoad, FilterExport, FilterImport})
        on(id, [this, id] { runSavedFilterCommand(id); });
    on(FilterAdd, [this] { m_filterBar->add(); });
    on(FilterModify, [this] { m_filterBar->modify(); });
    on(FilterDelete, [this] { m_filterBar->remove(); });
    on(NextPane, [this] { focusOtherPane(); });
    on(PreviousPane, [this] { focusOtherPane(); });
}

void CMainFrame::updateCommands()
{
    using namespace command;
    // Everything is read fresh on each call, so calling it after any state change is enough to
    // bring all actions up to date.
    const bool isIdle = idle();
    const bool hasDocument = m_document != nullptr;
    const Settings* settings = m_controller ? &m_controller->settings() : nullptr;
    // Reads false before attach, when there are no settings yet.
    auto flag = [settings](std::uint32_t bit) { return settings && settings->testFlag(bit); };
    // Enables the action, and sets its check state only when a value is passed; otherwise the
    // check state is left untouched.
    auto set = [this](int id, bool enabled, std::optional<bool> checked = std::nullopt) {
        QAction* a = action(id);
        a->setEnabled(enabled);
        if (checked)
            a->setChecked(*checked);
    };
    // Commands that change the document or the URL box need a document and no running download.
    for (int id : {Go, OpenProfile, SaveProfileAs, ClearUrlHistory, ClearLinks, FocusUrlBox})
        set(id, isIdle && hasDocument);
    set(Stop, !isIdle, m_controller && m_controller->stopState() == StopState::Stopping);
    set(Options, isIdle && hasDocument);
    // Wizard, Save and Load are gated like the document commands; Export and Import stay enabled
    // at all times.
    for (int id : {FilterWizard, FilterSave, FilterLoad})
        set(id, isIdle && hasDocument);
    set(FilterExport, true);
    set(FilterImport, true);
    // The filter bar and batch window get the download state on each pass as well, not only the
    // actions.
    m_filterBar->setDownloading(!isIdle);
    m_batch->setEditable(isIdle && hasDocument);
    set(FilterAdd, isIdle && m_filterBar->attached());
    set(FilterModify, isIdle && m_filterBar->selectedNode());
    set(FilterDelete, isIdle && m_filterBar->selectedNode());
    // Docking windows report their first visibility while the window is still being made.
    set(WorkOffline, hasDocument, m_network && m_network->isWorkingOffline());
    set(OrganiseFavourites, isIdle);
    // Favourite items follow the document commands, while Organise Favourites needs only idle.
    if (m_favourites)
        m_favourites->setItemsEnabled(isIdle && hasDocument);
    set(AllLinks, true, flag(Settings::showAllLinks));
    set(LinkTitles, true, flag(Settings::showLinkTitles));
    set(MinimizeToTray, true, flag(Settings::minimizeToTray));
    set(AnimateTrayIcon, true, flag(Settings::animateTrayIcon));
    set(CheckNewReleases, hasDocument, flag(Settings::notifyNewRelease));
    // Each dock's view command is checked while that dock is visible; the map key is the view
    // command number.
    for (const auto& [id, d] : m_docks)
        set(id, true, d->isVisible());
    set(ViewToolbar, true);
    set(ViewStatusBar, true, statusBar()->isVisible());
    // Link commands act on the active view's selection; Exclude is checked when the record lacks
    // Included, and Set As Root needs a record with a parent, so the top record never qualifies.
    const LinkRecord* selected = activeView().selectedRecord();
    set(OpenLink, selected != nullptr);
    set(OpenLocally, selected != nullptr);
    set(Exclude, selected != nullptr, selected && !selected->hasFlags(LinkFlag::Included));
    set(SetAsRoot, selected && selected->parentRecord() && isIdle);
    set(AddToFavourites, selected != nullptr);
    // The URL box can't be edited during a download.
    m_urlBox->setEnabled(isIdle);
}

// Does nothing before attach. The settings toggle returns the new value; the two display flags are
// also stored into the crawl context so the crawl side sees them.
void CMainFrame::toggleFlag(std::uint32_t flag)
{
    if (!m_controller)
        return;
    const bool on = m_controller->settings().toggleFlag(flag);
    CrawlContext& context = m_controller->context();
    if (flag == Settings::showAllLinks)
        context.showAllLinks.store(on);
    if (flag == Settings::showLinkTitles)
        context.showLinkTitles.store(on);
    updateCommands();
}

// The trimmed text goes into the history before the box is refilled from it, then is put back as
// the edit text; e.g. "  site/ " is stored, shown and crawled as "site/".
void CMainFrame::go()
{
    if (!m_document || !idle())
        return;
    const std::string text = m_urlBox->currentText().trimmed().toStdString();
    (void)m_document->commitUrlHistory(text);
    refreshUrlBox();
    m_urlBox->setEditText(QString::fromStdString(text));
    (void)m_document->go(text);
    updateCommands();
}

// An existing equal entry is moved rather than duplicated: box [A, B, C], entering B gives [B, A,
// C] with B selected and its text highlighted.
void CMainFrame::enterUrl(const QString& text)
{
    if (!idle() || text.isEmpty())
        return;
    const int existing = m_urlBox->findText(text);
    if (existing >= 0)
        m_urlBox->removeItem(existing);
    m_urlBox->insertItem(0, text);
    m_urlBox->setCurrentIndex(0);
    m_urlBox->lineEdit()->selectAll();
}

// clear() also empties the edit text, so the typed text is saved first and restored after the
// history entries are added in the history's order.
void CMainFrame::refreshUrlBox()
{
    if (!m_document)
        return;
    const QString typed = m_urlBox->currentText();
    m_urlBox->clear();
    for (const std::string& entry : m_document->urlHistory().entries())
        m_urlBox->addItem(QString::fromStdString(entry));
    m_urlBox->setEditText(typed);
}

// A cancelled dialog yields an empty path and changes nothing; otherwise the folder is remembered
// and the document is reset before the chosen profile is read.
void CMainFrame::openProfile()
{
    if (!m_document || !idle())
        return;
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Open Profile"), FileDialogFolder(),
                                                      QString::fromLatin1(ProfileFilter));
    if (path.isEmpty())
        return;
    RememberFileDialogFolder(path);
    m_document->newDocument();
    (void)m_document->openInput(path.toStdString(), false);
    updateCommands();
}

// The document builds the plan from the URL box text; with no plan no dialog is shown. The
// proposed name sits in the last used folder, and the plan's root URL is saved with the profile.
void CMainFrame::saveProfileAs()
{
    if (!m_document || !idle())
        return;
    const std::optional<ProfileSaveAs> plan =
        m_document->prepareSaveProfileAs(m_urlBox->currentText().trimmed().toStdString());
    if (!plan)
        return;
    const QString proposed = QDir(FileDialogFolder()).filePath(QString::fromStdString(plan->proposedFileName));
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save Profile As"), proposed,
                                                      QString::fromLatin1(ProfileFilter));
    if (path.isEmpty())
        return;
    RememberFileDialogFolder(path);
    if (!m_document->saveProfile(path.toStdString(), plan->rootUrl))
        QMessageBox::warning(this, QStringLiteral("Vorrabine"),
                             QStringLiteral("The profile could not be written to %1.").arg(path));
}

// A document without a path goes through Save As, which then requires idle; otherwise the existing
// path is written and a failure is reported by path.
void CMainFrame::saveProfile()
{
    if (!m_document)
        return;
    if (m_document->path().empty()) {
        saveProfileAs();
        return;
    }
    if (!m_document->saveProfile(m_document->path()))
        QMessageBox::warning(
            this, QStringLiteral("Vorrabine"),
            QStringLiteral("The profile could not be written to %1.").arg(QString::fromStdString(m_document->path())));
}

// Resets the links by setting the root to the URL box's trimmed text; the result is ignored.
void CMainFrame::clearLinks()
{
    if (!m_document || !idle())
        return;
    (void)m_document->setRoot(m_urlBox->currentText().trimmed().toStdString(), false);
    updateCommands();
}

// Empties the document's history and the box's list, keeping the text being typed.
void CMainFrame::clearUrlHistory()
{
    if (!m_document || !idle())
        return;
    (void)m_document->clearUrlHistory();
    const QString typed = m_urlBox->currentText();
    m_urlBox->clear();
    m_urlBox->setEditText(typed);
}

// Opens the selected record's URL with the desktop's default handler; nothing happens without a
// selection.
void CMainFrame::openLink()
{
    if (const LinkRecord* record = activeView().selectedRecord())
        QDesktopServices::openUrl(QUrl(QString::fromStdString(record->url())));
}

void CMainFrame::openLocally()
{
    const LinkRecord* record = activeView().selectedRecord();
    if (!record)
        return;
    const QString path = QString::fromStdString(record->localPath());
    // The local copy is opened only when it has a path and the file exists; otherwise a warning
    // names the path.
    if (!path.isEmpty() && QFileInfo::exists(path)) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
        return;
    }
    const std::string_view format = LoadString(MissingLocalFileText);
    std::string message(format);
    // Only the first "%s" is replaced; a format without one is shown as loaded.
    const std::size_t at = message.find("%s");
    if (at != std::string::npos)
        message.replace(at, 2, record->localPath());
    QMessageBox::warning(this, QStringLiteral("Vorrabine"), QString::fromStdString(message));
}

void CMainFrame::excludeLink()
{
    LinkRecord* record = activeView().selectedRecord();
    if (!record)
        return;
    // Toggles inclusion for the record and its subtree: an included record becomes excluded, and
    // the reverse. The details list is rebuilt and the tree repainted because both show the flag.
    record->setIncludedRecursive(!record->hasFlags(LinkFlag::Included));
    m_details->linkModel().relist();
    m_tree->viewport()->update();
    updateCommands();
}

void CMainFrame::setAsRoot()
{
    const LinkRecord* record = activeView().selectedRecord();
    // The same conditions as SetAsRoot's enabled rule are checked again, since the handler can
    // also be reached while the action's state is stale.
    if (!m_document || !idle() || !record || !record->parentRecord())
        return;
    const std::string url = record->url();
    // The URL is placed at the top of the URL box before the root changes, so Go afterwards uses
    // it.
    enterUrl(QString::fromStdString(url));
    (void)m_document->setRoot(url, false);
    updateCommands();
}

void CMainFrame::showHelp(int context)
{
    QDesktopServices::openUrl(HelpTopicUrl(context));
}

void CMainFrame::editCommand(int command)
{
    // Only a visible line edit that has the focus is acted on; with focus anywhere else the
    // command does nothing.
    auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    if (!edit || !edit->isVisible())
        return;
    switch (command) {
    case command::Copy:
        edit->copy();
        break;
    case command::Cut:
        edit->cut();
        break;
    case command::Paste:
        edit->paste();
        break;
    case command::Undo:
        edit->undo();
        break;
    default:
        break;
    }
}

// The pending links meet the changed filter, and the views show what it let through.
void CMainFrame::filterChanged()
{
    // During a download the pending links are left as they are.
    if (m_document && idle())
        m_document->recheckPending();
}

// With two panes, the next and the previous pane are the same one.
void CMainFrame::focusOtherPane()
{
    if (m_tree->hasFocus())
        m_details->setFocus();
    else
        m_tree->setFocus();
}

} // namespace vorrabine
