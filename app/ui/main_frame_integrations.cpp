/*
 * Wires the main window to the network state, connection events, sound, power, the favourites menu
 * and the release announcer. createIntegrations builds these objects and connects the menu
 * actions. attachIntegrations follows once the document and controller exist. useNetworkLayer
 * swaps the network layer by rebuilding the connection events over it. Monitor callbacks are
 * queued back to the window, where connectionChanged forwards them and refreshes the commands. The
 * favourites menu is rebuilt after each add and after each organise.
 */
#include "app/application_startup.h"
#include "app/ui/command_ids.h"
#include "app/ui/favourites_menu.h"
#include "app/ui/main_frame.h"
#include "app/ui/release_dialog.h"
#include "app/ui/tray_icon.h"
#include "app/vorrabine_doc.h"
#include "crawl/crawl_controller.h"
#include "crawl/link_record.h"
#include "output/favourites.h"
#include "output/log.h"
#include "views/vorrabine_view.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QUrl>

namespace vorrabine {
namespace {

// Compared with each top-level menu's text, ampersand included, to find the menu that the
// favourites list is built into.
const QString FavouritesTitle = QStringLiteral("F&avourites");
constexpr const char* WorkingOfflineAtStart =
    "Working offline (File > Work Offline): nothing is downloaded until it is switched off";

} // namespace

void CMainFrame::createIntegrations()
{
    using namespace command;
    m_network = std::make_unique<NetworkState>();
    m_connection = std::make_unique<ConnectionEvents>(*m_network);
    m_sound = MakeDesktopSound();
    m_power = std::make_unique<LogindPower>();
    startNetworkMonitor();

    connect(action(WorkOffline), &QAction::triggered, this, [this] { toggleWorkOffline(); });
    connect(action(AddToFavourites), &QAction::triggered, this, [this] { addToFavourites(); });
    connect(action(OrganiseFavourites), &QAction::triggered, this, [this] { organiseFavourites(); });
    // The first top-level action that has a submenu and exactly this text is used.
    for (QAction* top : menuBar()->actions()) {
        if (top->menu() && top->text() == FavouritesTitle) {
            m_favourites = new FavouritesMenu(top->menu(), this);
            break;
        }
    }
    m_favourites->setChosenHandler([this](const std::string& url) { openFavourite(url); });
}

void CMainFrame::attachIntegrations()
{
    m_connection->setDocument(m_document);
    CrawlController* controller = m_controller;
    // The lambda captures the controller pointer rather than this. It reports true when the
    // controller is not running or its queue has stopped.
    m_controller->setReleaseAnnouncer(MakeReleaseAnnouncer(
        this, [controller] { return controller->stopState() != StopState::Running || controller->queue().stopped(); }));
    m_favourites->build();
    // The state outlives the program; a start that finds it on says so.
    if (m_network->isWorkingOffline())
        Log(WorkingOfflineAtStart);
}

void CMainFrame::useNetworkLayer(std::unique_ptr<NetworkLayer> layer)
{
    m_network->setLayer(std::move(layer));
    // The connection events are rebuilt over the new layer, and the document is set on the new
    // object, as attachIntegrations does for the first one.
    m_connection = std::make_unique<ConnectionEvents>(*m_network);
    m_connection->setDocument(m_document);
    startNetworkMonitor();
}

void CMainFrame::startNetworkMonitor()
{
    // Changes are posted: the window handles them in its own turn, as any other event.
    m_network->startMonitor([this](bool connected) {
        // connected is captured by value, so the queued call sees the state as it was reported,
        // even if it changes again before the call runs.
        QMetaObject::invokeMethod(
            this, [this, connected] { connectionChanged(connected); }, Qt::QueuedConnection);
    });
}

void CMainFrame::connectionChanged(bool connected)
{
    m_connection->connectionChanged(connected);
    updateCommands();
}

void CMainFrame::toggleWorkOffline()
{
    if (!m_document)
        return;
    (void)m_network->setWorkingOffline(!m_network->isWorkingOffline());
    m_document->updateTitle();
    updateCommands();
}

void CMainFrame::addToFavourites()
{
    const LinkRecord* record = activeView().selectedRecord();
    if (!record)
        return;
    const std::string url = record->url();
    const std::string title = record->title();
    bool ok = false;
    // The offered name is the record's title, or its URL when the title is empty. The answer is
    // trimmed, so a name of only spaces counts as empty and adds nothing.
    const QString name =
        QInputDialog::getText(this, QStringLiteral("Add to Favourites"), QStringLiteral("&Name:"), QLineEdit::Normal,
                              QString::fromStdString(title.empty() ? url : title), &ok)
            .trimmed();
    if (!ok || name.isEmpty())
        return;
    if (!AddFavourite(m_favourites->folder(), name.toStdString(), url)) {
        QMessageBox::warning(this, QStringLiteral("Vorrabine"),
                             QStringLiteral("The favourite could not be written to %1.")
                                 .arg(QString::fromStdString(m_favourites->folder())));
        return;
    }
    // The wait cursor covers the rebuild of the menu from the folder.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_favourites->build();
    QApplication::restoreOverrideCursor();
}

void CMainFrame::organiseFavourites()
{
    const QString folder = QString::fromStdString(m_favourites->folder());
    // The folder is made first so that the file manager has something to open; if that fails,
    // nothing is opened and the menu is not rebuilt.
    if (!EnsureFavouritesFolder(m_favourites->folder())) {
        QMessageBox::warning(this, QStringLiteral("Vorrabine"),
                             QStringLiteral("The favourites folder %1 cannot be made.").arg(folder));
        return;
    }
    // A failed open is only reported; the menu is still rebuilt afterwards.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        QMessageBox::information(
            this, QStringLiteral("Vorrabine"),
            QStringLiteral("No file manager could open the favourites folder. Its shortcuts are in "
                           "%1; open that folder with any file manager to rename, move or delete them.")
                .arg(folder));
    m_favourites->build();
}

void CMainFrame::openFavourite(const std::string& url)
{
    // Ignored unless a document exists and the frame is idle; the result of openInput is dropped.
    if (!m_document || !idle())
        return;
    (void)m_document->openInput(url, true);
    updateCommands();
}

void CMainFrame::windowAtDownloadEnd()
{
    // A hidden window counts as minimized. If the window is shown, the tray icon is hidden. If it
    // is minimized, the window is brought back when restoreWhenDone is set; otherwise the tray's
    // showStill is called.
    const bool minimized = isMinimized() || !isVisible();
    if (!minimized)
        m_tray->hide();
    else if (m_controller->settings().testFlag(Settings::restoreWhenDone))
        activate();
    else
        m_tray->showStill();
}

} // namespace vorrabine
