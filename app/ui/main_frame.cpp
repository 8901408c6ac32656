/*
 * Builds and runs the main window. A splitter holds the tree and details link views as the central
 * widget, and the filter, log, thread and batch panes are docks. There is one QAction per command
 * id, kept in m_actions and shared by the menus, tool bar, context menus and tray menu. A
 * LinkViewUpdater carries notifications from the queue into the views and is detached in the
 * destructor. A periodic timer drives onTimer, and an application-wide event filter takes Alt+A
 * and watches the splitter's resizes.
 */
#include "app/ui/main_frame.h"

#include "app/application_startup.h"
#include "app/ui/batch_window.h"
#include "app/ui/command_ids.h"
#include "app/ui/dock_room.h"
#include "app/ui/filter_bar.h"
#include "app/ui/tray_icon.h"
#include "app/vorrabine_doc.h"
#include "crawl/crawl_controller.h"
#include "resources/art/art_icon.h"
#include "resources/string_table.h"
#include "views/link_list_model.h"
#include "views/link_view_updater.h"
#include "views/log_bar.h"
#include "views/thread_bar.h"
#include "views/view_notification_queue.h"
#include "views/view_text.h"
#include "views/vorrabine_details_view.h"
#include "views/vorrabine_tree_view.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>

#include <algorithm>

namespace vorrabine {
namespace {

// The docking windows' default size.
constexpr QSize DockSize(300, 100);
// The status bar's panes and their first texts, which give their widths.
constexpr int PaneTextIds[4] = {31227, 31228, 31229, 31230};

// Accelerators beyond the menu texts' own shortcuts.
struct Accelerator {
    int command;
    QKeySequence keys;
};

} // namespace

CMainFrame::CMainFrame(ViewNotificationQueue& views, QWidget* parent) : QMainWindow(parent), m_views(views)
{
    setObjectName(QStringLiteral("Vorrabine"));
    setWindowTitle(QStringLiteral("Vorrabine"));
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks | QMainWindow::AllowNestedDocks);
    // createActions must run first: the menu, tool bar, status bar and dock steps all fetch
    // actions by command id, and action() returns null for an id not yet added.
    createActions();
    // The views come before the menus because createMenus attaches the context menus to m_tree and
    // m_details.
    createViews();
    createMenus();
    createToolBar();
    createStatusBar();
    createDocks();
    connectCommands();
    createIntegrations();
    m_timer.setInterval(TimerPeriodMs);
    connect(&m_timer, &QTimer::timeout, this, &CMainFrame::onTimer);
    m_timer.start();
    // Alt+A is both an accelerator and the Favourites menu's mnemonic; the accelerator
    // goes first, so the key is taken before the shortcuts see it.
    qApp->installEventFilter(this);
    // Only the two link views can become the active view. Focus moving to the URL box, a dock, or
    // nothing (now is null) leaves m_activeView on the last link view that had focus.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now == m_tree || now == m_details)
            m_activeView = static_cast<CVorrabineView*>(now);
    });
    updateCommands();
}

CMainFrame::~CMainFrame()
{
    // The engine may still hold the queue; nothing may reach the views being destroyed.
    m_views.disconnect(m_updater);
}

// A window made small gives its room to the link views first.
void CMainFrame::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    KeepRoomForCentralWidget(*this);
}

// Until the user places the splitter bar (or a width was saved) the tree pane takes a
// third of the room the docks leave; after that the details list, which has the most
// columns, is never left narrower than the tree.
void CMainFrame::keepTreePane()
{
    const QList<int> sizes = m_splitter->sizes();
    // Returns unless there are exactly two panes. Once the user has chosen a width, it goes on
    // only when the tree pane has become wider than the details pane.
    if (sizes.size() != 2 || (m_treeWidthChosen && sizes.at(0) <= sizes.at(1)))
        return;
    const int room = sizes.at(0) + sizes.at(1);
    // Example: 900 pixels of room gives the tree 300 and the details 600; std::max keeps each pane
    // at least one pixel wide when the room is tiny.
    m_splitter->setSizes({std::max(1, room / 3), std::max(1, room - room / 3)});
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    // The splitter shares out its new width first.
    if (watched == m_splitter && event->type() == QEvent::Resize)
        QMetaObject::invokeMethod(this, &CMainFrame::keepTreePane, Qt::QueuedConnection);
    // Alt+A is caught in two forms. As ShortcutOverride, accepting it stops menus and shortcuts
    // from claiming the key. As KeyPress, it triggers FocusUrlBox.
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        // The window() check limits this to widgets inside the main window, so Alt+A in dialogs
        // and other top-level windows is untouched.
        if (key->keyCombination() == QKeyCombination(Qt::AltModifier, Qt::Key_A) && widget
            && widget->window() == this) {
            event->accept();
            if (event->type() == QEvent::KeyPress && action(command::FocusUrlBox)->isEnabled())
                action(command::FocusUrlBox)->trigger();
            // The accepted override event is passed on so the widget then receives the key press;
            // the key press itself is consumed.
            return event->type() == QEvent::KeyPress;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

QAction* CMainFrame::addCommand(int command, const QString& iconName)
{
    QString text = ViewText(LoadMenuText(command));
    auto* act = new QAction(text, this);
    act->setObjectName(QStringLiteral("command%1").arg(command));
    act->setData(command);
    // The string under the command id holds the status text and, after a newline, an optional tool
    // tip. A text "A\nB" gives status tip A and tool tip B, while a text with no newline uses A
    // for both.
    const std::string_view prompt = LoadString(command);
    if (!prompt.empty()) {
        // "description\ntool tip"
        const QString both = ViewText(prompt);
        act->setStatusTip(both.section(QLatin1Char('\n'), 0, 0));
        act->setToolTip(both.section(QLatin1Char('\n'), 1, 1).isEmpty() ? act->statusTip()
                                                                        : both.section(QLatin1Char('\n'), 1, 1));
    }
    if (!iconName.isEmpty())
        act->setIcon(ArtIcon(iconName.toLatin1().constData()));
    // The map makes the action findable by action(). Adding it to the window makes its shortcut
    // work while the window is active, even when no menu or tool bar shows it.
    m_actions[command] = act;
    addAction(act);
    return act;
}

QAction* CMainFrame::action(int command) const
{
    const auto found = m_actions.find(command);
    return found == m_actions.end() ? nullptr : found->second;
}

QDockWidget* CMainFrame::dock(int viewCommand) const
{
    const auto found = m_docks.find(viewCommand);
    return found == m_docks.end() ? nullptr : found->second;
}

void CMainFrame::createActions()
{
    using namespace command;
    addCommand(Go, QStringLiteral("go"));
    addCommand(Stop, QStringLiteral("stop"))->setCheckable(true);
    addCommand(Options, QStringLiteral("options"));
    addCommand(WorkOffline)->setCheckable(true);
    addCommand(OpenProfile, QStringLiteral("open-profile"));
    addCommand(SaveProfileAs, QStringLiteral("save-profile"));
    addCommand(SaveProfile);
    addCommand(ScheduleUpdates);
    addCommand(Exit);
    for (int id : {ViewToolbar, ViewStatusBar, ViewFilter, ViewLog, ViewThreads, ViewBatch, AllLinks, LinkTitles})
        addCommand(id)->setCheckable(true);
    addCommand(ClearLog);
    addCommand(ClearUrlHistory);
    addCommand(ClearLinks);
    addCommand(FocusUrlBox);
    addCommand(OpenLink);
    addCommand(OpenLocally);
    addCommand(Exclude, QStringLiteral("exclude"))->setCheckable(true);
    addCommand(SetAsRoot);
    addCommand(AddToFavourites);
    addCommand(OrganiseFavourites);
    addCommand(FilterWizard, QStringLiteral("filter-wizard"));
    addCommand(FilterAdd, QStringLiteral("filter-add"));
    addCommand(FilterModify);
    addCommand(FilterDelete);
    addCommand(FilterSave, QStringLiteral("filter-save"));
    addCommand(FilterLoad, QStringLiteral("filter-load"));
    addCommand(FilterExport);
    addCommand(FilterImport);
    addCommand(MinimizeToTray)->setCheckable(true);
    addCommand(AnimateTrayIcon)->setCheckable(true);
    addCommand(Restore);
    addCommand(CheckNewReleases)->setCheckable(true);
    addCommand(HelpTopics, QStringLiteral("help"));
    addCommand(About);
    // These commands are in no menu or tool bar; they are registered so that their shortcuts below
    // work.
    for (int id : {Copy, Cut, Paste, Undo, NextPane, PreviousPane})
        addCommand(id);
    // The texts carry the menu's shortcut captions; the keys themselves are these.
    const Accelerator accelerators[] = {
        {Go, QKeySequence(Qt::CTRL | Qt::Key_G)},
        {WorkOffline, QKeySequence(Qt::ALT | Qt::Key_O)},
        {SaveProfile, QKeySequence(Qt::CTRL | Qt::Key_S)},
        {Stop, QKeySequence(Qt::Key_Escape)},
        {NextPane, QKeySequence(Qt::Key_F6)},
        {PreviousPane, QKeySequence(Qt::SHIFT | Qt::Key_F6)},
        {Options, QKeySequence(Qt::ALT | Qt::Key_Return)},
        // The menu shows Ctrl+O, so the key does what the menu says.
        {OpenProfile, QKeySequence(Qt::CTRL | Qt::Key_O)},
        {FilterDelete, QKeySequence(Qt::Key_Delete)},
    };
    // Every accelerator's command must already be registered here, since action() is dereferenced
    // without a check.
    for (const Accelerator& accelerator : accelerators)
        action(accelerator.command)->setShortcut(accelerator.keys);
    action(Copy)->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)});
    action(Cut)->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::SHIFT | Qt::Key_Delete)});
    action(Paste)->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)});
    action(Undo)->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(Qt::ALT | Qt::Key_Backspace)});
    // Edit keys belong to the focused field; the window only forwards them.
    for (int id : {Copy, Cut, Paste, Undo, FilterDelete})
        action(id)->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // WindowShortcut lets Escape act wherever focus is within the main window, unlike the edit
    // keys above, which stay with the focused widget.
    action(Stop)->setShortcutContext(Qt::WindowShortcut);
}

void CMainFrame::createViews()
{
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("LinkSplitter"));
    m_tree = new CVorrabineTreeView(m_splitter);
    m_details = new CVorrabineDetailsView(m_splitter);
    m_splitter->addWidget(m_tree);
    m_splitter->addWidget(m_details);
    // With stretch factor 1 on the details pane and 0 on the tree, extra width from growing the
    // window goes to the details pane.
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setChildrenCollapsible(false);
    // Any drag by the user marks the width as chosen, which changes what keepTreePane does from
    // then on.
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] { m_treeWidthChosen = true; });
    setCentralWidget(m_splitter);
    // The tree is the active view until focus or an activation in the details list changes it.
    m_activeView = m_tree;
    // The updater fetches the root through this callback, which returns null while m_controller is
    // unset, so the views can be built before any controller exists.
    m_updater = new LinkViewUpdater(
        m_views, *m_tree, *m_details,
        [this]() -> LinkRecord* { return m_controller ? &m_controller->tree().root() : nullptr; }, this);
    connect(m_updater, &LinkViewUpdater::crawlStarted, this, &CMainFrame::onCrawlStarted);
    connect(m_updater, &LinkViewUpdater::crawlFinished, this, &CMainFrame::onCrawlFinished);
    connect(m_updater, &LinkViewUpdater::fontChanged, this, &CMainFrame::applyFont);
    for (CVorrabineView* view : {static_cast<CVorrabineView*>(m_tree), static_cast<CVorrabineView*>(m_details)}) {
        // Each view accepts a dropped URL only while idle() returns true.
        view->setDropAllowed([this] { return idle(); });
        connect(view, &CVorrabineView::urlDropped, this, &CMainFrame::enterUrl);
    }
    connect(m_details, &CVorrabineView::recordActivated, this, [this] {
        m_activeView = m_details;
        openLink();
    });
}

void CMainFrame::createMenus()
{
    using namespace command;
    QMenuBar* bar = menuBar();
    // In each command list a 0 stands for a separator.
    auto addAll = [this](QMenu* menu, std::initializer_list<int> commands) {
        for (int id : commands) {
            if (id == 0)
                menu->addSeparator();
            else
                menu->addAction(action(id));
        }
    };
    addAll(bar->addMenu(QStringLiteral("&File")),
           {Go, Stop, Options, WorkOffline, 0, OpenProfile, SaveProfileAs, ScheduleUpdates, 0, Exit});
    addAll(bar->addMenu(QStringLiteral("&View")),
           {ViewToolbar, ViewStatusBar, 0, ViewFilter, ViewLog, ViewThreads, ViewBatch, 0, AllLinks, LinkTitles, 0,
            ClearLog, ClearUrlHistory, ClearLinks});
    addAll(bar->addMenu(QStringLiteral("Link")), {OpenLink, OpenLocally, Exclude, SetAsRoot, AddToFavourites});
    addAll(bar->addMenu(QStringLiteral("F&avourites")), {OrganiseFavourites, 0});
    addAll(bar->addMenu(QStringLiteral("F&ilter")),
           {FilterWizard, 0, FilterAdd, FilterModify, FilterDelete, 0, FilterSave, FilterLoad, FilterExport,
            FilterImport});
    addAll(bar->addMenu(QStringLiteral("&Window")), {MinimizeToTray, AnimateTrayIcon});
    addAll(bar->addMenu(QStringLiteral("&Help")), {HelpTopics, 0, CheckNewReleases, 0, About});

    m_listMenu = new QMenu(this);
    addAll(m_listMenu, {OpenLink, OpenLocally, Exclude, SetAsRoot, AddToFavourites});
    m_treeMenu = new QMenu(this);
    addAll(m_treeMenu, {OpenLink, OpenLocally, Exclude, SetAsRoot, AddToFavourites, 0});
    // The tree menu's own Show Link Titles item forwards its click to the LinkTitles action. It
    // copies that action's check state each time the menu opens, so the two stay in step.
    QAction* titles = m_treeMenu->addAction(QStringLiteral("Show Link T&itles"));
    titles->setCheckable(true);
    connect(titles, &QAction::triggered, action(LinkTitles), &QAction::trigger);
    connect(m_treeMenu, &QMenu::aboutToShow, this,
            [this, titles] { titles->setChecked(action(command::LinkTitles)->isChecked()); });
    m_tree->setContextMenu(m_treeMenu);
    m_details->setContextMenu(m_listMenu);

    auto* trayMenu = new QMenu(this);
    addAll(trayMenu, {Restore, 0, Go, Stop, 0, Exit});
    trayMenu->setDefaultAction(action(Restore));
    // The tray icon takes the tray menu; its restore request triggers the same Restore action as
    // the menu's default item.
    m_tray = new TrayIcon(trayMenu, this);
    connect(m_tray, &TrayIcon::restoreRequested, action(Restore), &QAction::trigger);
}

void CMainFrame::createToolBar()
{
    using namespace command;
    QToolBar* bar = addToolBar(QStringLiteral("Toolbar"));
    bar->setObjectName(QStringLiteral("MainToolBar"));
    bar->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    bar->setIconSize(QSize(24, 24));
    m_urlBox = new QComboBox(bar);
    m_urlBox->setObjectName(QStringLiteral("UrlBox"));
    m_urlBox->setEditable(true);
    // With NoInsert, pressing Enter does not add the typed text to the drop-down list.
    m_urlBox->setInsertPolicy(QComboBox::NoInsert);
    m_urlBox->setFixedWidth(UrlBoxWidth);
    m_urlBox->setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);
    m_urlBox->lineEdit()->setPlaceholderText(ViewText(LoadString(57345)));
    m_urlBox->setToolTip(QStringLiteral("Start address"));
    // Enter in the URL box starts a crawl only while idle() is true; otherwise it is ignored.
    connect(m_urlBox->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (idle())
            go();
    });
    // An address typed or chosen is what Go is for now, not the batch list.
    auto endBatch = [this] {
        if (m_document)
            m_document->endBatch();
    };
    // textEdited fires only for the user's typing, not for text set by code, so filling the box
    // from code keeps the batch.
    connect(m_urlBox->lineEdit(), &QLineEdit::textEdited, this, endBatch);
    connect(m_urlBox, &QComboBox::activated, this, endBatch);
    bar->addWidget(m_urlBox);
    // A 0 again marks a separator; the leading 0 puts one between the URL box and Go.
    for (int id : {0, Go, Stop, 0, Options, 0, OpenProfile, SaveProfileAs, 0, FilterWizard, FilterAdd, FilterLoad,
                   FilterSave, 0, Exclude, 0, HelpTopics}) {
        if (id == 0)
            bar->addSeparator();
        else
            bar->addAction(action(id));
    }
    // These two connections keep the View Toolbar check and the bar's visibility in step both
    // ways. setChecked with an unchanged value emits no toggled, so they do not loop.
    connect(bar, &QToolBar::visibilityChanged, action(ViewToolbar), &QAction::setChecked);
    connect(action(ViewToolbar), &QAction::toggled, bar, &QToolBar::setVisible);
}

void CMainFrame::createStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    // Each of the four panes gets as its minimum width the width of its first text plus 8 pixels.
    for (int i = 0; i < 4; ++i) {
        const QString initial = ViewText(LoadString(PaneTextIds[i]));
        m_panes[i] = new QLabel(initial, bar);
        m_panes[i]->setObjectName(QStringLiteral("pane%1").arg(PaneTextIds[i]));
        m_panes[i]->setMinimumWidth(m_panes[i]->fontMetrics().horizontalAdvance(initial) + 8);
        m_panes[i]->setAlignment(Qt::AlignCenter);
        m_panes[i]->setFrameShape(QFrame::StyledPanel);
        m_panes[i]->setFrameShadow(QFrame::Sunken);
        bar->addPermanentWidget(m_panes[i]);
    }
    // The same string serves as the URL box's placeholder and the status bar's first message.
    bar->showMessage(ViewText(LoadString(57345)));
    connect(action(command::ViewStatusBar), &QAction::toggled, bar, &QStatusBar::setVisible);
}

void CMainFrame::createDocks()
{
    using namespace command;
    // makeDock ties one view command to one dock. The command's action shows or hides the dock,
    // and any change in the dock's visibility re-runs updateCommands.
    auto makeDock = [this](int command, const QString& title, QWidget* content, Qt::DockWidgetArea area) {
        auto* d = new QDockWidget(title, this);
        // Object names follow the titles, for example "FilterDock".
        d->setObjectName(title + QStringLiteral("Dock"));
        d->setAllowedAreas(Qt::AllDockWidgetAreas);
        content->setParent(d);
        content->resize(DockSize);
        d->setWidget(content);
        addDockWidget(area, d);
        m_docks[command] = d;
        QAction* toggle = action(command);
        // triggered passes the action's new check state, so checking the View item shows the dock
        // and unchecking it hides it.
        connect(toggle, &QAction::triggered, d, &QDockWidget::setVisible);
        connect(d, &QDockWidget::visibilityChanged, this, [this] { updateCommands(); });
        return d;
    };
    m_logBar = new LogBar(this);
    m_logBar->setClearLogAction(action(ClearLog));
    m_threadBar = new ThreadBar(this);
    m_batch = new CBatchWindow(this);
    // Requests from the batch window are dropped while m_document is null.
    connect(m_batch, &CBatchWindow::removeRequested, this, [this](int row) {
        if (m_document)
            m_document->removeBatchEntry(static_cast<std::size_t>(row));
    });
    connect(m_batch, &CBatchWindow::moveRequested, this, [this](int row, int to) {
        if (m_document)
            m_document->moveBatchEntry(static_cast<std::size_t>(row), static_cast<std::size_t>(to));
    });
    connect(m_batch, &CBatchWindow::clearRequested, this, [this] {
        if (m_document)
            m_document->endBatch();
    });
    m_filterBar = new CFilterBar(this);
    QDockWidget* filter = makeDock(ViewFilter, QStringLiteral("Filter"), m_filterBar, Qt::LeftDockWidgetArea);
    resizeDocks({filter}, {m_filterBar->sizeHint().width()}, Qt::Horizontal);
    QDockWidget* log = makeDock(ViewLog, QStringLiteral("Log"), m_logBar, Qt::BottomDockWidgetArea);
    QDockWidget* thread = makeDock(ViewThreads, QStringLiteral("Thread"), m_threadBar, Qt::BottomDockWidgetArea);
    // The thread dock sits to the right of the log in the bottom area, and the two ask for widths
    // of 600 and 300 pixels.
    splitDockWidget(log, thread, Qt::Horizontal);
    resizeDocks({log, thread}, {600, 300}, Qt::Horizontal);
    QDockWidget* batch = makeDock(ViewBatch, QStringLiteral("Batch"), m_batch, Qt::RightDockWidgetArea);
    // The batch dock starts hidden until its View action shows it.
    batch->hide();
}

} // namespace vorrabine
