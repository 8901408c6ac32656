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
#include "views/vorrabine_view.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QMenu>
#include <QMenuBar>
#include <QUrl>

namespace vorrabine {
namespace {

const QString FavouritesTitle = QStringLiteral("F&avourites");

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
    m_controller->setReleaseAnnouncer(MakeReleaseAnnouncer(this, [controller] {
        return controller->stopState() != StopState::Running || controller->queue().stopped();
    }));
    m_favourites->build();
}

void CMainFrame::useNetworkLayer(std::unique_ptr<NetworkLayer> layer)
{
    m_network->setLayer(std::move(layer));
    m_connection = std::make_unique<ConnectionEvents>(*m_network);
    m_connection->setDocument(m_document);
    startNetworkMonitor();
}

void CMainFrame::startNetworkMonitor()
{
    // Changes are posted: the window handles them in its own turn, as any other event.
    m_network->startMonitor([this](bool connected) {
        QMetaObject::invokeMethod(this, [this, connected] { connectionChanged(connected); }, Qt::QueuedConnection);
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
    (void)AddFavourite(m_favourites->folder(), record->title(), record->url());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_favourites->build();
    QApplication::restoreOverrideCursor();
}

void CMainFrame::organiseFavourites()
{
    if (!EnsureFavouritesFolder(m_favourites->folder()))
        return;
    (void)QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(m_favourites->folder())));
    m_favourites->build();
}

void CMainFrame::openFavourite(const std::string& url)
{
    if (!m_document || !idle())
        return;
    (void)m_document->openInput(url, true);
    updateCommands();
}

void CMainFrame::windowAtDownloadEnd()
{
    const bool minimized = isMinimized() || !isVisible();
    if (!minimized)
        m_tray->hide();
    else if (m_controller->settings().testFlag(Settings::restoreWhenDone))
        activate();
    else
        m_tray->showStill();
}

} // namespace vorrabine
