/*
 * Binds the main window to the started application and the running crawl. attach stores the
 * document and controller, fills the URL box, restores the saved layout, hooks up the filter bar
 * and integrations, and only then refreshes the commands. Window placement, dock layout, column
 * widths and the tree width are read in restoreLayout and written in saveLayout under the same
 * registry section and value names. onTimer refreshes the status message, the four panes, the tray
 * animation and the commands; the listener callbacks update the caption, batch window, URL box and
 * filter bar. Closing saves the layout only when the document allows it, and minimizing can hide
 * the window into the tray.
 */
#include "app/application_startup.h"
#include "app/end_of_download_sequence.h"
#include "app/ui/batch_window.h"
#include "app/ui/command_ids.h"
#include "app/ui/filter_bar.h"
#include "app/ui/main_frame.h"
#include "app/ui/power_countdown_dialog.h"
#include "app/ui/tray_icon.h"
#include "app/ui/window_placement.h"
#include "app/vorrabine_doc.h"
#include "crawl/crawl_controller.h"
#include "crawl/crawl_stats.h"
#include "platform/registry_store.h"
#include "resources/string_table.h"
#include "views/link_list_model.h"
#include "views/link_view_updater.h"
#include "views/view_text.h"
#include "views/vorrabine_details_view.h"
#include "views/vorrabine_tree_view.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QWindowStateChangeEvent>

namespace vorrabine {
namespace {

// Registry section and value names; restoreLayout and saveLayout must use the same pairs.
constexpr std::string_view WindowSection = "Window";
constexpr std::string_view PositionValue = "Position";
constexpr std::string_view ToolbarsSection = "Toolbars";
constexpr std::string_view LayoutValue = "Layout";
constexpr std::string_view ColumnsSection = "Columns";
constexpr std::string_view GeneralSection = "General";
constexpr std::string_view TreeWidthValue = "Treeview Width";
// String-table entries for the idle, complete and aborted status messages.
constexpr int IdleMessage = 57345;
constexpr int CompleteMessage = 31031;
constexpr int AbortedMessage = 31030;
constexpr const char* DownloadingMessage = "Download in progress";
// %1 is filled with the controller's active worker count.
const QString StoppingMessage = QStringLiteral("Stopping \u2013 waiting for %1 running files (Stop again to abort)");

QString connectionText(bool offline, bool connected)
{
    // Working offline takes precedence over the connection state: offline while connected still
    // reads "Offline".
    if (offline)
        return QStringLiteral("Offline");
    return connected ? QStringLiteral("Connected") : QStringLiteral("Disconnected");
}

} // namespace

void CMainFrame::attach(ApplicationStartup& application)
{
    // The pointers come first because refreshUrlBox and updateCommands both return early or
    // disable commands while the document is null.
    m_application = &application;
    m_document = &application.document();
    m_controller = &application.controller();
    refreshUrlBox();
    // The last address used stands in the box, ready for Go.
    if (m_urlBox->count() > 0 && m_urlBox->currentText().isEmpty()) {
        // With history and an empty box, the newest entry (index 0) is shown.
        m_urlBox->setCurrentIndex(0);
        m_urlBox->setEditText(m_urlBox->itemText(0));
    }
    restoreLayout();
    m_filterBar->attach(application.filter().root(), [this] { filterChanged(); });
    m_updater->rebuild();
    applyFont();
    attachIntegrations();
    updateCommands();
}

void CMainFrame::restoreLayout()
{
    // An empty saved layout leaves the default dock arrangement.
    RegistryStore store;
    const std::string layout = store.readText(ToolbarsSection, LayoutValue);
    if (!layout.empty())
        restoreState(QByteArray::fromBase64(QByteArray::fromStdString(layout)));
    if (std::optional<WindowPlacement> placement = ParseWindowPlacement(store.readText(WindowSection, PositionValue))) {
        setGeometry(placement->normal);
        m_placedMaximized = placement->maximized();
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // No saved placement: 4/5 of the primary screen's available size, e.g. 1920x1040 becomes
        // 1536x832.
        resize(screen->availableSize() * 4 / 5);
    }
    m_details->applyColumnWidths([&store](const QString& header) {
        // A header with no saved value reads 0.
        return static_cast<int>(store.readNumber(ColumnsSection, header.toStdString(), 0));
    });
    const int saved = static_cast<int>(store.readNumber(GeneralSection, TreeWidthValue, 0));
    m_treeWidthChosen = saved > 0;
    // e.g. window width 1200 and saved 300 give panes 300 and 900; the right pane keeps at least 1
    // pixel.
    if (m_treeWidthChosen)
        m_splitter->setSizes({saved, std::max(1, this->width() - saved)});
}

void CMainFrame::saveLayout()
{
    // The writes are grouped in a batch that is committed once at the end.
    RegistryWriteBatch batch;
    RegistryStore store;
    WindowPlacement placement;
    placement.showState = isMaximized()
        ? WindowPlacement::ShowMaximized
        : (isMinimized() ? WindowPlacement::ShowMinimized : WindowPlacement::ShowNormal);
    // The normal geometry is stored so a maximized window comes back at its unmaximized size;
    // geometry() is used when that is not valid.
    placement.normal = normalGeometry().isValid() ? normalGeometry() : geometry();
    (void)store.writeText(WindowSection, PositionValue, placement.text());
    (void)store.writeText(ToolbarsSection, LayoutValue, saveState().toBase64().toStdString());
    for (const auto& [header, width] : m_details->columnWidths())
        (void)store.writeNumber(ColumnsSection, header.toStdString(), static_cast<std::uint32_t>(width));
    const QList<int> sizes = m_splitter->sizes();
    // Only a positive tree width is saved, so a collapsed tree pane doesn't overwrite the stored
    // width.
    if (!sizes.isEmpty() && sizes.first() > 0)
        (void)store.writeNumber(GeneralSection, TreeWidthValue, static_cast<std::uint32_t>(sizes.first()));
    (void)batch.commit();
}

void CMainFrame::showAsPlaced()
{
    // Uses the maximized state read by restoreLayout.
    if (m_placedMaximized)
        showMaximized();
    else
        show();
}

void CMainFrame::activate()
{
    // Hides the tray icon and restores a minimized or hidden window, such as one hidden into the
    // tray.
    m_tray->hide();
    if (isMinimized() || !isVisible())
        showNormal();
    raise();
    activateWindow();
}

void CMainFrame::captionChanged(const std::string& caption)
{
    setWindowTitle(QString::fromStdString(caption));
}

void CMainFrame::batchListChanged(const std::vector<std::string>& entries)
{
    m_batch->refresh(entries);
    QDockWidget* d = dock(command::ViewBatch);
    // A non-empty batch list shows the Batch dock; an empty list leaves it as it is.
    if (d && !entries.empty())
        d->show();
}

void CMainFrame::batchEntryChanged(std::size_t index, BatchEntryState state)
{
    m_batch->showState(index, state);
}

void CMainFrame::urlBoxSelected(const std::string& text)
{
    // The box is refilled from history first, then the matching entry is selected, or the text is
    // put in the edit field when no entry matches.
    refreshUrlBox();
    const QString entry = QString::fromStdString(text);
    const int at = m_urlBox->findText(entry);
    if (at >= 0)
        m_urlBox->setCurrentIndex(at);
    else
        m_urlBox->setEditText(entry);
    m_urlBox->lineEdit()->selectAll();
}

// A loaded filter, the wizard or an opened profile has brought a tree of its own.
void CMainFrame::filterTreeReplaced()
{
    m_filterBar->showReplacedTree();
}

void CMainFrame::crawlEnded(CrawlOutcome outcome)
{
    // Any outcome other than Complete shows the aborted message.
    const int message = outcome == CrawlOutcome::Complete ? CompleteMessage : AbortedMessage;
    statusBar()->showMessage(ViewText(LoadString(message)));
    m_updater->rebuild();
}

void CMainFrame::run(bool aborted)
{
    if (!m_controller)
        return;
    // The end-of-download sequence acts through these services: the window callback, a power
    // confirmation that succeeds only if the countdown dialog is accepted, and re-enabling the
    // filter bar.
    EndOfDownloadServices services;
    services.network = m_network.get();
    services.sound = m_sound.get();
    services.window = [this] { windowAtDownloadEnd(); };
    services.power = m_power.get();
    services.confirmPower = [this](PowerRequest request) {
        PowerCountdownDialog countdown(request, PowerCountdownDialog::DefaultSeconds, this);
        return countdown.exec() == QDialog::Accepted;
    };
    services.enableFilterBar = [this] { m_filterBar->setDownloading(false); };
    RunEndOfDownloadActions(m_controller->settings(), services, aborted);
    updateCommands();
}

std::optional<ViewFont> CMainFrame::viewFont() const
{
    return m_font;
}

void CMainFrame::setViewFont(const ViewFont& font)
{
    m_font = font;
    applyFont();
}

void CMainFrame::applyFont()
{
    // Without a font or a face name the views keep their font; the point size is applied only when
    // positive.
    if (!m_font || m_font->faceName.empty())
        return;
    QFont font(QString::fromStdString(m_font->faceName));
    if (m_font->pointSize > 0)
        font.setPointSize(static_cast<int>(m_font->pointSize));
    m_tree->setFont(font);
    m_details->setFont(font);
}

void CMainFrame::onCrawlStarted()
{
    statusBar()->showMessage(QString::fromLatin1(DownloadingMessage));
    updateCommands();
}

void CMainFrame::onCrawlFinished()
{
    if (!m_document)
        return;
    // A finished crawl has rebuilt the tree and listed the node again (crawlEnded).
    if (m_document->handleCrawlFinished().kind != CrawlEnd::Kind::Finished)
        m_details->linkModel().relist();
    // Commands are refreshed whatever the end kind was.
    updateCommands();
}

void CMainFrame::showStopping()
{
    // Shown only during a download while the controller reports Stopping.
    if (idle() || !m_controller || m_controller->stopState() != StopState::Stopping)
        return;
    statusBar()->showMessage(StoppingMessage.arg(m_controller->activeWorkers()));
}

void CMainFrame::onTimer()
{
    const bool downloading = !idle();
    // The idle or downloading text is written only into an empty message, so a message already
    // shown, such as the end-of-crawl text, stays.
    if (statusBar()->currentMessage().isEmpty())
        statusBar()->showMessage(downloading ? QString::fromLatin1(DownloadingMessage)
                                             : ViewText(LoadString(IdleMessage)));
    if (!m_controller)
        return;
    showStopping();
    CrawlController& controller = *m_controller;
    // Pane 0 shows the rate during a download and the connection state otherwise.
    m_panes[0]->setText(downloading ? QString::fromStdString(controller.stats().rateText())
                                    : connectionText(m_network->isWorkingOffline(), m_connection->connected()));
    m_panes[1]->setText(QString::fromStdString(controller.pendingText()));
    m_panes[2]->setText(QString::fromStdString(CrawlStats::threadCountText(controller.activeWorkers())));
    m_panes[3]->setText(QString::fromStdString(CrawlStats::timeText(
        downloading, controller.settings().testFlag(Settings::timeLimit), controller.millisecondsLeft())));
    // The tray icon animates with the pending text only during a download with the animation
    // setting on.
    if (downloading && controller.settings().testFlag(Settings::animateTrayIcon))
        m_tray->animate(QString::fromStdString(controller.pendingText()));
    updateCommands();
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // When the document refuses to close, the close is ignored and nothing is saved.
    if (m_document && !m_document->canClose()) {
        event->ignore();
        return;
    }
    saveLayout();
    m_tray->hide();
    event->accept();
}

void CMainFrame::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Only window state changes after attach matter, and only with Minimize To Tray set.
    if (event->type() != QEvent::WindowStateChange || !m_controller)
        return;
    if (!m_controller->settings().testFlag(Settings::minimizeToTray))
        return;
    if (isMinimized() && TrayIcon::available()) {
        // Hidden only where a tray can bring it back; elsewhere it minimizes as usual.
        m_tray->showStill();
        // The hide is queued so it runs after this state change has been handled.
        QMetaObject::invokeMethod(this, &QWidget::hide, Qt::QueuedConnection);
    } else if (!isMinimized()) {
        // Leaving the minimized state removes the tray icon.
        m_tray->hide();
    }
}

} // namespace vorrabine
