#pragma once

#include "output/favourites.h"

#include <QObject>
#include <QString>

#include <functional>
#include <string>

class QAction;
class QMenu;
class QWidget;

namespace vorrabine {

class CLoadingDlg;

// The "F&avourites" popup filled from the favourites folder: "Organise..." and a
// separator first, then the folder's entries, sub-folders as sub-menus and every item
// with its command number (33000 upward).
class FavouritesMenu : public QObject {
    Q_OBJECT
public:
    // The "Please Wait" dialog shows once reading has taken this long.
    static constexpr int LoadingDialogDelayMs = 300;

    // popup: the menu to fill; its first actions (up to the separator) stay.
    FavouritesMenu(QMenu* popup, QWidget* dialogParent);

    // The folder (created on first use); an empty folder name stands for the user's own.
    void setFolder(const std::string& folder) { m_folder = folder; }
    const std::string& folder() const;

    // Reads the folder again and rebuilds the popup. When the folder cannot be made, the
    // popup is hidden from the menu bar.
    void build();
    // Called with the URL of a chosen favourite that names one.
    void setChosenHandler(std::function<void(const std::string& url)> chosen) { m_chosen = std::move(chosen); }
    void setItemsEnabled(bool enabled);

    const FavouritesList& list() const { return m_list; }
    QMenu* popup() const { return m_popup; }
    // The dialog of the build that runs now, or none.
    CLoadingDlg* loadingDialog() const { return m_loading; }

private:
    void fill(QMenu* menu, const std::vector<FavouriteEntry>& entries);
    bool progress(int count, const std::string& name);

    QMenu* m_popup;
    QWidget* m_dialogParent;
    mutable std::string m_folder;
    FavouritesList m_list;
    std::vector<QAction*> m_items;
    std::function<void(const std::string&)> m_chosen;
    CLoadingDlg* m_loading = nullptr;
    qint64 m_started = 0;
    bool m_enabled = true;
};

} // namespace vorrabine
