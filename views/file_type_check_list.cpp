/*
 * Shows the MIME types of KnownFileTypes as a check-box list. fill loads and sorts the types, then
 * checks those found in a selection string. The user edits the checks, and collect returns the
 * checked and unchecked types and saves the known list. The context menu is built once in the
 * constructor. prepareContextMenu relabels and enables its two per-type items for the selected
 * item's major type each time the menu opens.
 */
#include "views/file_type_check_list.h"

#include "output/known_file_types.h"
#include "resources/string_table.h"
#include "views/view_text.h"

#include <QContextMenuEvent>
#include <QMenu>

#include <algorithm>

namespace vorrabine {
namespace {

// Identifiers given to LoadMenuText to get the four menu texts.
constexpr int CheckAllCommand = 31205;
constexpr int CheckTypeCommand = 31206;
constexpr int UncheckAllCommand = 31239;
constexpr int UncheckTypeCommand = 31240;

const QString MenuTitle = QStringLiteral("TypeList");
const QString CheckTypeFormat = QStringLiteral("Check '%1'");
const QString UncheckTypeFormat = QStringLiteral("Uncheck '%1'");

// A menu opened from the keyboard has no pointer to open at.
constexpr QPoint KeyboardMenuOffset(5, 5);

// Menu text loaded from the string table and passed through ViewText.
QString menuText(int command)
{
    return ViewText(LoadMenuText(command));
}

// The text before the first "/"; empty when there is none.
QString majorTypeOf(const QString& type)
{
    // For example, "image/gif" gives "image", and "text" gives an empty string.
    const qsizetype slash = type.indexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : type.left(slash);
}

} // namespace

// Uses the shared KnownFileTypes instance. The second constructor takes any instance.
FileTypeCheckList::FileTypeCheckList(QWidget* parent) : FileTypeCheckList(KnownFileTypes::instance(), parent) {}

FileTypeCheckList::FileTypeCheckList(KnownFileTypes& types, QWidget* parent)
    : QListWidget(parent), m_types(types), m_menu(new QMenu(MenuTitle, this))
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    // The menu holds check all, uncheck all, then check type and uncheck type. The last two read
    // the selected item when they are triggered, not when the menu was built.
    connect(m_menu->addAction(menuText(CheckAllCommand)), &QAction::triggered, this, [this] { setAllChecked(true); });
    connect(m_menu->addAction(menuText(UncheckAllCommand)), &QAction::triggered, this,
            [this] { setAllChecked(false); });
    m_checkType = m_menu->addAction(menuText(CheckTypeCommand));
    m_uncheckType = m_menu->addAction(menuText(UncheckTypeCommand));
    connect(m_checkType, &QAction::triggered, this, [this] { setMajorTypeChecked(selectedMajorType(), true); });
    connect(m_uncheckType, &QAction::triggered, this, [this] { setMajorTypeChecked(selectedMajorType(), false); });
}

void FileTypeCheckList::fill(const QString& selection)
{
    QStringList types;
    for (const std::string& type : m_types.load())
        types.append(QString::fromStdString(type));
    // Sorts without regard to case first, then breaks ties by exact comparison, so the order is
    // always the same. For example, "Image/x" sorts before "image/x".
    std::sort(types.begin(), types.end(), [](const QString& a, const QString& b) {
        const int order = a.compare(b, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a < b;
    });

    // Removes earlier items, so fill can be called again without doubling the list.
    clear();
    for (const QString& type : types) {
        auto* item = new QListWidgetItem(type, this);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // This is a substring test, so any type whose text occurs inside the selection string is
        // checked.
        item->setCheckState(selection.contains(type, Qt::CaseSensitive) ? Qt::Checked : Qt::Unchecked);
    }
}

FileTypeCheckList::Selection FileTypeCheckList::collect()
{
    QStringList checked;
    QStringList unchecked;
    for (int row = 0; row < count(); ++row) {
        const QListWidgetItem* entry = item(row);
        (entry->checkState() == Qt::Checked ? checked : unchecked).append(entry->text());
    }
    // A list that could not be written is still known for this run.
    static_cast<void>(m_types.save());
    // For example, checked "Image/GIF" and "text/html" give "image/gif;text/html". Unchecked types
    // keep their case.
    return {checked.join(QLatin1Char(';')).toLower(), unchecked.join(QLatin1Char(';'))};
}

QPoint FileTypeCheckList::prepareContextMenu(const QContextMenuEvent& event)
{
    QPoint where = event.globalPos();
    // A menu asked for from the keyboard leaves the selection as it is and opens near the top-left
    // corner.
    if (event.reason() == QContextMenuEvent::Keyboard) {
        where = mapToGlobal(KeyboardMenuOffset);
    } else if (QListWidgetItem* pointed = itemAt(event.pos())) {
        // With single selection, making the clicked item current also selects it. A click on empty
        // space keeps the earlier selection.
        setCurrentItem(pointed);
    }

    const QString majorType = selectedMajorType();
    const bool hasType = !majorType.isEmpty();
    m_checkType->setEnabled(hasType);
    m_uncheckType->setEnabled(hasType);
    // A "&" of the type is shown, not taken as the item's mnemonic.
    const QString shown = QString(majorType).replace(QLatin1Char('&'), QStringLiteral("&&"));
    // Without a major type, the items go back to their plain texts, in case an earlier opening had
    // relabelled them.
    m_checkType->setText(hasType ? CheckTypeFormat.arg(shown) : menuText(CheckTypeCommand));
    m_uncheckType->setText(hasType ? UncheckTypeFormat.arg(shown) : menuText(UncheckTypeCommand));
    return where;
}

void FileTypeCheckList::contextMenuEvent(QContextMenuEvent* event)
{
    // exec blocks until the menu closes.
    m_menu->exec(prepareContextMenu(*event));
}

QString FileTypeCheckList::selectedMajorType() const
{
    const QList<QListWidgetItem*> selected = selectedItems();
    // Single selection leaves at most one selected item. A type with no "/" gives an empty major
    // type.
    return selected.isEmpty() ? QString() : majorTypeOf(selected.first()->text());
}

void FileTypeCheckList::setAllChecked(bool checked)
{
    for (int row = 0; row < count(); ++row)
        item(row)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void FileTypeCheckList::setMajorTypeChecked(const QString& majorType, bool checked)
{
    if (majorType.isEmpty())
        return;
    for (int row = 0; row < count(); ++row) {
        QListWidgetItem* entry = item(row);
        // For example, "Image" matches "image/gif" and "IMAGE/png", because case is ignored.
        if (majorTypeOf(entry->text()).compare(majorType, Qt::CaseInsensitive) == 0)
            entry->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
}

} // namespace vorrabine
