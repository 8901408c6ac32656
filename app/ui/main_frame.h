#pragma once

#include "app/connection_events.h"
#include "app/document_listener.h"
#include "app/end_of_download_actions.h"
#include "app/view_font.h"
#include "platform/network_state.h"
#include "platform/power.h"
#include "platform/sound.h"

#include <QMainWindow>
#include <QTimer>

#include <map>
#include <memory>

class QAction;
class QComboBox;
class QDockWidget;
class QLabel;
class QMenu;
class QSplitter;

namespace vorrabine {

class ApplicationStartup;
class CBatchWindow;
class CFilterBar;
class CrawlController;
class CVorrabineDetailsView;
class CVorrabineDoc;
class CVorrabineTreeView;
class CVorrabineView;
class FavouritesMenu;
class LinkRecord;
class LinkViewUpdater;
class LogBar;
class ThreadBar;
class TrayIcon;
class ViewNotificationQueue;

// The main window: menus, tool bar with the URL box, status bar, the two link views in a
// splitter and the docking windows "Log", "Batch", "Thread" and "Filter". It is one more
// listener of the engine: the crawl runs the same way with or without it.
class CMainFrame : public QMainWindow, public DocumentListener, public EndOfDownloadActions, public FontHook {
    Q_OBJECT
public:
    // Status-bar and tray refresh period.
    static constexpr int TimerPeriodMs = 150;
    static constexpr int UrlBoxWidth = 300;

    explicit CMainFrame(ViewNotificationQueue& views, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // Binds the window to the started application: document, controller and the saved
    // layout. Before this the window only collects what start-up tells it.
    void attach(ApplicationStartup& application);
    // Shows the window as its saved placement says (maximized or normal).
    void showAsPlaced();
    // Brings the window to the front (a later start handed over).
    void activate();

    // The network the window watches; replace its layer before attach (tests use a double).
    void useNetworkLayer(std::unique_ptr<NetworkLayer> layer);
    NetworkState& network() { return *m_network; }
    ConnectionEvents& connectionEvents() { return *m_connection; }
    FavouritesMenu& favouritesMenu() { return *m_favourites; }

    // One action per command number.
    QAction* action(int command) const;
    // Runs every command's enabled and checked rule now.
    void updateCommands();

    CVorrabineTreeView& treeView() { return *m_tree; }
    CVorrabineDetailsView& detailsView() { return *m_details; }
    LogBar& logBar() { return *m_logBar; }
    ThreadBar& threadBar() { return *m_threadBar; }
    CBatchWindow& batchWindow() { return *m_batch; }
    CFilterBar& filterBar() { return *m_filterBar; }
    QComboBox& urlBox() { return *m_urlBox; }
    QSplitter& splitter() { return *m_splitter; }
    QDockWidget* dock(int viewCommand) const;
    // The status bar's panes after the message: rate, pending, threads, time.
    QLabel& pane(int index) const { return *m_panes[index]; }
    LinkViewUpdater& updater() { return *m_updater; }
    // The view the link commands act on: the one that had the focus last.
    CVorrabineView& activeView() const;
    bool idle() const;

    // DocumentListener.
    void captionChanged(const std::string& caption) override;
    void batchListChanged(const std::vector<std::string>& entries) override;
    void batchEntryChanged(std::size_t index, BatchEntryState state) override;
    void urlBoxSelected(const std::string& text) override;
    void filterTreeReplaced() override;
    void crawlEnded(CrawlOutcome outcome) override;
    // EndOfDownloadActions.
    void run(bool aborted) override;
    // FontHook.
    std::optional<ViewFont> viewFont() const override;
    void setViewFont(const ViewFont& font) override;

    // Go with the URL box's text (the command 1030).
    void go();
    // A URL entered from outside (a drop): at the top of the URL box, selected.
    void enterUrl(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void createActions();
    void createMenus();
    void createToolBar();
    void createStatusBar();
    void createDocks();
    void createViews();
    QAction* addCommand(int command, const QString& iconName = {});
    void connectCommands();
    void restoreLayout();
    void keepTreePane();
    void saveLayout();
    void refreshUrlBox();
    void onTimer();
    void onCrawlStarted();
    void onCrawlFinished();
    // While a stop waits for the running files, the message pane says how many.
    void showStopping();
    void applyFont();
    void toggleFlag(std::uint32_t flag);
    // Network, sound, power, favourites and the release announcement.
    void createIntegrations();
    void attachIntegrations();
    void startNetworkMonitor();
    void connectionChanged(bool connected);
    void toggleWorkOffline();
    void addToFavourites();
    void organiseFavourites();
    void openFavourite(const std::string& url);
    // The window's part of the end-of-download actions.
    void windowAtDownloadEnd();

    // Commands.
    void openProfile();
    void saveProfileAs();
    void saveProfile();
    void clearLinks();
    void clearUrlHistory();
    void openLink();
    void openLocally();
    void excludeLink();
    void setAsRoot();
    void showHelp(int context);
    void editCommand(int command);
    void focusOtherPane();
    // Save, Load, Export and Import of saved filters and the filter wizard.
    void runSavedFilterCommand(int command);
    void filterChanged();

    ViewNotificationQueue& m_views;
    ApplicationStartup* m_application = nullptr;
    CVorrabineDoc* m_document = nullptr;
    CrawlController* m_controller = nullptr;
    std::map<int, QAction*> m_actions;
    QComboBox* m_urlBox = nullptr;
    QSplitter* m_splitter = nullptr;
    CVorrabineTreeView* m_tree = nullptr;
    CVorrabineDetailsView* m_details = nullptr;
    CVorrabineView* m_activeView = nullptr;
    LogBar* m_logBar = nullptr;
    ThreadBar* m_threadBar = nullptr;
    CBatchWindow* m_batch = nullptr;
    CFilterBar* m_filterBar = nullptr;
    std::map<int, QDockWidget*> m_docks;
    QLabel* m_panes[4] = {};
    QMenu* m_treeMenu = nullptr;
    QMenu* m_listMenu = nullptr;
    LinkViewUpdater* m_updater = nullptr;
    TrayIcon* m_tray = nullptr;
    std::unique_ptr<NetworkState> m_network;
    std::unique_ptr<ConnectionEvents> m_connection;
    std::unique_ptr<SoundPlayer> m_sound;
    std::unique_ptr<PowerControl> m_power;
    FavouritesMenu* m_favourites = nullptr;
    QTimer m_timer;
    std::optional<ViewFont> m_font;
    bool m_placedMaximized = false;
    // The tree pane's width came from the settings or the user's drag.
    bool m_treeWidthChosen = false;
    bool m_closing = false;
};

} // namespace vorrabine
