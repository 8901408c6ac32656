/*
 * Rebuilds the favourites popup on each build call. It removes the actions after the first
 * separator, reads the folder with a progress callback that can show a cancellable wait dialog,
 * and adds the entries as nested sub-menus and items. Each item hands its URL to the chosen
 * handler. m_enabled holds the last setItemsEnabled value, so new items start in that state.
 */
#include "app/ui/favourites_menu.h"

#include "app/ui/loading_dlg.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QMenu>

namespace vorrabine {
namespace {

// Menu texts show "&" as an underline; a name keeps its own.
QString menuText(const std::string& name)
{
    return QString::fromStdString(name).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

FavouritesMenu::FavouritesMenu(QMenu* popup, QWidget* dialogParent)
    : QObject(popup), m_popup(popup), m_dialogParent(dialogParent)
{
}

const std::string& FavouritesMenu::folder() const
{
    // The folder is looked up once and kept. An empty name set through setFolder is also replaced
    // here.
    if (m_folder.empty())
        m_folder = FavouritesFolder();
    return m_folder;
}

void FavouritesMenu::build()
{
    // Everything after the separator that follows "Organise..." is rebuilt.
    const QList<QAction*> actions = m_popup->actions();
    bool pastSeparator = false;
    for (QAction* action : actions) {
        if (pastSeparator) {
            m_popup->removeAction(action);
            // deleteLater keeps these objects alive until control returns to the event loop.
            // Actions that the popup does not own are only removed.
            if (QMenu* sub = action->menu())
                sub->deleteLater();
            else if (action->parent() == m_popup)
                action->deleteLater();
        } else if (action->isSeparator()) {
            pastSeparator = true;
        }
    }
    // setItemsEnabled walks m_items, so the list must be cleared together with the actions it
    // points to.
    m_items.clear();
    m_list = {};
    if (!EnsureFavouritesFolder(folder())) {
        m_popup->menuAction()->setVisible(false);
        return;
    }
    m_popup->menuAction()->setVisible(true);

    CLoadingDlg dialog(m_dialogParent);
    // m_loading points at this stack dialog only while ReadFavourites runs. It is reset before the
    // dialog goes out of scope.
    m_loading = &dialog;
    m_started = QDateTime::currentMSecsSinceEpoch();
    m_list = ReadFavourites(folder(), [this](int count, const std::string& name) { return progress(count, name); });
    m_loading = nullptr;
    fill(m_popup, m_list.entries);
    setItemsEnabled(m_enabled);
}

bool FavouritesMenu::progress(int count, const std::string& name)
{
    m_loading->setText(QStringLiteral("Building favourite %1: %2").arg(count).arg(QString::fromStdString(name)));
    // The dialog appears only for reads that take LoadingDialogDelayMs or more. Events are
    // processed only after it is shown, so the dialog can respond and be cancelled.
    if (!m_loading->isVisible() && QDateTime::currentMSecsSinceEpoch() - m_started >= LoadingDialogDelayMs)
        m_loading->show();
    if (m_loading->isVisible())
        QApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
    return !m_loading->cancelled();
}

void FavouritesMenu::fill(QMenu* menu, const std::vector<FavouriteEntry>& entries)
{
    for (const FavouriteEntry& entry : entries) {
        if (entry.folder) {
            QMenu* sub = menu->addMenu(menuText(entry.name));
            sub->setObjectName(QStringLiteral("favourites:") + QString::fromStdString(entry.name));
            fill(sub, entry.children);
            continue;
        }
        QAction* item = menu->addAction(menuText(entry.name));
        item->setObjectName(QStringLiteral("command%1").arg(entry.command));
        item->setData(entry.command);
        // The URL is copied into the lambda, so the handler does not depend on m_list after a
        // rebuild.
        const std::string url = entry.url;
        item->setStatusTip(QString::fromStdString(url));
        connect(item, &QAction::triggered, this, [this, url] {
            if (m_chosen && !url.empty())
                m_chosen(url);
        });
        m_items.push_back(item);
    }
}

void FavouritesMenu::setItemsEnabled(bool enabled)
{
    m_enabled = enabled;
    for (QAction* item : m_items) {
        if (item->isEnabled() != enabled)
            item->setEnabled(enabled);
    }
}

} // namespace vorrabine
