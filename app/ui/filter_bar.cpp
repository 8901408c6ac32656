#include "app/ui/filter_bar.h"

#include "app/ui/filter_bar_keys.h"
#include "app/ui/filter_tree_widget.h"
#include "filters/filter_factory.h"
#include "filters/filter_kind.h"
#include "filters/filter_tree.h"
#include "platform/registry_store.h"
#include "resources/string_table.h"
#include "views/view_text.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QStyle>

#include <algorithm>
#include <functional>
#include <mutex>

namespace vorrabine {
namespace {

constexpr int AddCommand = 31215;
constexpr int ModifyCommand = 31218;
constexpr int DeleteCommand = 31220;
const QString AddText = QStringLiteral("&Add Filter:");
// The gaps of the layout: button to list, list to tree.
constexpr int ListGap = 4;
constexpr int TreeGap = 4;
// Beyond the text's width, the button's.
constexpr int ButtonExtra = 3;
// The wizard's tree at its defaults: all objects, this server, three pages deep.
constexpr std::string_view TypicalTreeText = "{9;0;1{6;1;1}}";
// Room beside a label: the item's padding and a little air.
constexpr int TypicalTextMargin = 16;
constexpr int DefaultHeight = 100;

// The context menu's captions are the menu's without the key column ("&Delete\tDEL").
QString contextText(int command)
{
    return ViewText(LoadMenuText(command)).section(QLatin1Char('\t'), 0, 0);
}

} // namespace

CFilterBar::CFilterBar(QWidget* parent)
    : QWidget(parent),
      m_addButton(new QPushButton(AddText, this)),
      m_kindList(new QComboBox(this)),
      m_tree(new FilterTreeWidget(this)),
      m_menu(new QMenu(QStringLiteral("Filter"), this)),
      m_addAction(m_menu->addAction(contextText(AddCommand))),
      m_modifyAction(m_menu->addAction(contextText(ModifyCommand))),
      m_deleteAction(m_menu->addAction(contextText(DeleteCommand))),
      m_dialogs(this)
{
    setObjectName(QStringLiteral("FilterBar"));
    m_addButton->setObjectName(QStringLiteral("button1001"));
    m_addButton->setDefault(true);
    m_kindList->setObjectName(QStringLiteral("list1038"));
    for (int code = 0; code < FilterKindCount; ++code)
        m_kindList->addItem(ViewText(filterKindName(code)), code);
    const QString last = ViewText(RegistryStore().readText(LastKindSection, LastKindValue));
    int chosen = 0;
    for (int i = 0; i < m_kindList->count(); ++i) {
        if (m_kindList->itemText(i).startsWith(last, Qt::CaseInsensitive)) {
            chosen = i;
            break;
        }
    }
    m_kindList->setCurrentIndex(chosen);

    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tree, &QWidget::customContextMenuRequested, this, &CFilterBar::openContextMenu);
    connect(m_addButton, &QPushButton::clicked, this, &CFilterBar::add);
    connect(m_addAction, &QAction::triggered, this, &CFilterBar::add);
    connect(m_modifyAction, &QAction::triggered, this, &CFilterBar::modify);
    connect(m_deleteAction, &QAction::triggered, this, &CFilterBar::remove);
    for (QWidget* control :
         {static_cast<QWidget*>(m_addButton), static_cast<QWidget*>(m_kindList), static_cast<QWidget*>(m_tree)})
        control->installEventFilter(this);
    layoutControls();
}

CFilterBar::~CFilterBar()
{
    (void)RegistryStore().writeText(LastKindSection, LastKindValue, m_kindList->currentText().toStdString());
}

void CFilterBar::attach(FilterCondition& root, std::function<void()> filterChanged)
{
    m_root = &root;
    m_filterChanged = std::move(filterChanged);
    showReplacedTree();
}

ConditionConfigurator& CFilterBar::configurator()
{
    return m_configurator ? *m_configurator : m_dialogs;
}

void CFilterBar::setDownloading(bool downloading)
{
    if (downloading == m_downloading)
        return;
    m_downloading = downloading;
    m_tree->setEnabled(!downloading);
    m_addButton->setEnabled(!downloading);
    if (!downloading)
        rebuild();
}

FilterCondition* CFilterBar::selectedNode() const
{
    return m_tree->selectedNode();
}

void CFilterBar::add()
{
    const int entry = m_kindList->currentIndex();
    if (!m_root || m_downloading || entry < 0)
        return;
    std::unique_ptr<FilterCondition> condition = createFilterCondition(m_kindList->itemData(entry).toInt());
    if (!condition)
        return;
    FilterCondition* parent = selectedNode() ? selectedNode() : m_root;
    // The new condition is not in the tree yet: no worker can reach it.
    if (!condition->configure(configurator()))
        return;
    if (TreeNode* added = parent->addChild(std::move(condition))) {
        m_tree->revealNode(*static_cast<FilterCondition*>(added));
        announce();
    }
}

void CFilterBar::modify()
{
    FilterCondition* node = selectedNode();
    if (!node || m_downloading)
        return;
    bool changed = false;
    {
        std::lock_guard hold(node->lock());
        changed = node->configure(configurator());
    }
    if (changed)
        refresh();
}

void CFilterBar::remove()
{
    FilterCondition* node = selectedNode();
    if (!node || !node->parent() || m_downloading)
        return;
    delete m_tree->itemOf(node);
    TreeNode::destroy(node);
    refresh();
}

void CFilterBar::copy()
{
    // While a download runs a batch entry may replace the tree behind the disabled items.
    const FilterCondition* node = selectedNode();
    if (node && !m_downloading)
        QGuiApplication::clipboard()->setText(ViewText(writeFilterTreeText(*node)));
}

void CFilterBar::paste()
{
    FilterCondition* node = selectedNode();
    if (!node || m_downloading)
        return;
    const std::string text = QGuiApplication::clipboard()->text().toStdString();
    if (text.empty())
        return;
    std::string_view rest(text);
    if (readFilterTreeText(*node, rest)) {
        // The pasted conditions are shown where they went in.
        node->setExpanded(true);
        m_tree->revealNode(*node);
        announce();
        return;
    }
    // Nothing was added, but the node may have read other parameters from the text.
    m_tree->relabel();
}

void CFilterBar::rebuild()
{
    m_tree->showTree(m_root);
}

void CFilterBar::showReplacedTree()
{
    if (m_root)
        m_tree->showWholeTree(*m_root);
}

void CFilterBar::refresh()
{
    rebuild();
    announce();
}

void CFilterBar::announce()
{
    if (m_filterChanged)
        m_filterChanged();
}

// Wide enough for the wizard's usual filter, opened, without a scroll bar: the deepest
// label is the one a user reads most.
QSize CFilterBar::sizeHint() const
{
    FilterTree typical;
    (void)typical.replaceFromTreeText(TypicalTreeText);
    const int indentation = m_tree->indentation();
    int widest = 0;
    std::function<void(const FilterCondition&, int)> measure = [&](const FilterCondition& node, int level) {
        widest = std::max(
            widest, (level + 1) * indentation + m_tree->fontMetrics().horizontalAdvance(ViewText(node.labelText())));
        for (const TreeNode* child : node.children())
            measure(*static_cast<const FilterCondition*>(child), level + 1);
    };
    measure(typical.root(), 0);
    const int scrollBar = m_tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int frame = 2 * m_tree->frameWidth();
    return {widest + m_tree->iconSize().width() + TypicalTextMargin + scrollBar + frame, DefaultHeight};
}

void CFilterBar::openContextMenu(const QPoint& at)
{
    if (QTreeWidgetItem* item = m_tree->itemAt(at))
        m_tree->setCurrentItem(item);
    const bool canEdit = m_root && !m_downloading;
    m_addAction->setEnabled(canEdit);
    m_modifyAction->setEnabled(canEdit && selectedNode());
    m_deleteAction->setEnabled(canEdit && selectedNode());
    m_menu->popup(m_tree->viewport()->mapToGlobal(at));
}

bool CFilterBar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const FilterBarKey key = FilterBarKeyOf(*static_cast<QKeyEvent*>(event));
    if (key == FilterBarKey::None)
        return QWidget::eventFilter(watched, event);
    // The bar takes its keys before the window's shortcuts see them.
    event->accept();
    if (event->type() == QEvent::ShortcutOverride)
        return true;
    switch (key) {
    case FilterBarKey::Enter:
        if (watched == m_tree)
            modify();
        else
            add();
        break;
    case FilterBarKey::Delete:
        remove();
        break;
    case FilterBarKey::Copy:
        copy();
        break;
    case FilterBarKey::Paste:
        paste();
        break;
    case FilterBarKey::None:
        break;
    }
    return true;
}

void CFilterBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutControls();
}

// The button at the top left, the list to its right up to the edge, the tree below.
// The button is as wide as its text and 3 pixels, or as its style needs where that is
// more, so that the caption is never cut.
void CFilterBar::layoutControls()
{
    const int textWidth = m_addButton->fontMetrics().horizontalAdvance(AddText);
    const int height = m_kindList->sizeHint().height();
    const int buttonWidth = std::max(textWidth + ButtonExtra, m_addButton->sizeHint().width());
    m_addButton->setGeometry(0, 0, buttonWidth, height);
    const int listLeft = buttonWidth + ListGap;
    m_kindList->setGeometry(listLeft, 0, std::max(0, width() - listLeft), height);
    const int treeTop = height + TreeGap;
    m_tree->setGeometry(0, treeTop, width(), std::max(0, this->height() - treeTop));
}

} // namespace vorrabine
