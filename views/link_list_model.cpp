/*
 * Backs the details table: m_rows holds the records listed under m_shown, and m_rowOf maps each
 * record back to its row; reindex rebuilds that map after every reordering. list and relist refill
 * the rows under a model reset, while update appends newly seen records, refreshes changed rows
 * and re-sorts when a tree-order key moved. Until the first column click the rows follow the
 * tree's order by SortKey, held in m_keyOf; after a click, compareRecords orders them by that
 * column and direction. m_countOf remembers each row's last shown pending count, so only labels
 * whose count changed are redrawn.
 */
#include "views/link_list_model.h"

#include "crawl/link_record.h"
#include "output/format.h"
#include "resources/string_table.h"
#include "views/link_icons.h"
#include "views/link_tree_model.h"
#include "views/view_text.h"

#include <QDateTime>
#include <QLocale>
#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <chrono>

namespace vorrabine {
namespace {

constexpr int ColumnTitleIds[LinkListModel::ColumnCount] = {31021, 31022, 31023, 31024, 31025, 31026};

// Case-insensitive comparison through QString, so the order follows Qt's string comparison rather
// than raw bytes.
int compareText(const std::string& a, const std::string& b)
{
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive);
}

// Three-way comparison built from operator< alone, returning -1, 1, or 0 when neither is less.
template <typename T>
int compareValues(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// The natural order of two records in a column.
int compareRecords(const LinkRecord& a, const LinkRecord& b, int column)
{
    switch (column) {
    case LinkListModel::UrlColumn:
        return compareText(a.url(), b.url());
    case LinkListModel::SizeColumn:
        return compareValues(a.contentLength(), b.contentLength());
    case LinkListModel::TypeColumn:
        return compareText(a.contentType(), b.contentType());
    case LinkListModel::StatusColumn:
        // Two records both being read compare by their percentage; otherwise the numeric order of
        // the state decides, so all Reading rows stay together.
        if (a.state() == LinkState::Reading && b.state() == LinkState::Reading)
            return compareValues(a.percentRead(), b.percentRead());
        return compareValues(static_cast<int>(a.state()), static_cast<int>(b.state()));
    case LinkListModel::ModifiedColumn:
        return compareValues(a.serverModified(), b.serverModified());
    // Columns without a natural order, such as InfoColumn, compare equal, so the stable sort
    // leaves their rows where they were.
    default:
        return 0;
    }
}

} // namespace

LinkListModel::LinkListModel(QObject* parent) : QAbstractTableModel(parent) {}

// True for a record with no parent or a direct child of the shown node.
bool LinkListModel::belongsHere(const LinkRecord& record) const
{
    const LinkRecord* parent = record.parentRecord();
    return !parent || parent == m_shown;
}

void LinkListModel::list(LinkRecord* record)
{
    beginResetModel();
    m_rows.clear();
    if (record) {
        // m_shown still holds the previously listed node here, so belongsHere keeps the record's
        // own row when it is the root or a child of that node.
        const std::vector<LinkRecord*> children = VisibleChildren(*record);
        // A leaf lists itself: its status and information are what there is to see.
        if (belongsHere(*record) || children.empty())
            m_rows.push_back(record);
        m_rows.insert(m_rows.end(), children.begin(), children.end());
    }
    m_shown = record;
    // Sorting comes before reindex so m_rowOf matches the final order; rememberCounts then records
    // the counts these rows show, so update only signals later changes.
    sortByKey();
    rememberCounts();
    reindex();
    endResetModel();
}

void LinkListModel::relist()
{
    LinkRecord* shown = m_shown;
    // The node's own row stays where it was.
    const bool ownRow = shown && rowOf(shown) >= 0;
    // ownRow is read before the reset clears m_rows and m_rowOf.
    beginResetModel();
    m_rows.clear();
    if (shown) {
        if (ownRow)
            m_rows.push_back(shown);
        for (LinkRecord* child : VisibleChildren(*shown))
            m_rows.push_back(child);
    }
    sortByKey();
    rememberCounts();
    reindex();
    endResetModel();
}

void LinkListModel::clear()
{
    beginResetModel();
    m_rows.clear();
    m_rowOf.clear();
    m_keyOf.clear();
    m_countOf.clear();
    m_shown = nullptr;
    endResetModel();
}

void LinkListModel::update(const std::vector<LinkRecord*>& records)
{
    std::vector<LinkRecord*> added;
    int firstChanged = -1;
    int lastChanged = -1;
    bool keyChanged = false;
    for (LinkRecord* record : records) {
        if (!belongsHere(*record) || !record->visible())
            continue;
        // In tree order the key is refreshed for every record, including those about to be added,
        // so the later reorder has keys for the new rows too.
        if (inTreeOrder()) {
            QString key = SortKey(*record);
            QString& held = m_keyOf[record];
            keyChanged = keyChanged || held != key;
            held = std::move(key);
        }
        const int row = rowOf(record);
        if (row < 0) {
            // The same record may be announced twice in one batch; it still gets a single row.
            if (std::find(added.begin(), added.end(), record) == added.end())
                added.push_back(record);
            continue;
        }
        // Changed rows widen one span: rows 4 and 9 give a single dataChanged from row 4 to row 9
        // across all columns.
        firstChanged = firstChanged < 0 ? row : std::min(firstChanged, row);
        lastChanged = std::max(lastChanged, row);
    }
    if (!added.empty()) {
        // New rows are appended at the end; in tree order a changed key then triggers the reorder
        // below, which moves them into place.
        const int first = static_cast<int>(m_rows.size());
        beginInsertRows({}, first, first + static_cast<int>(added.size()) - 1);
        for (LinkRecord* record : added) {
            m_rowOf[record] = static_cast<int>(m_rows.size());
            m_rows.push_back(record);
        }
        endInsertRows();
    }
    // Only tree order is kept up to date here; after a column click, new and changed rows keep
    // their places until the next click.
    if (keyChanged)
        reorder(treeOrder());
    if (firstChanged >= 0)
        emit dataChanged(index(firstChanged, 0), index(lastChanged, ColumnCount - 1));
    // Every label carries the pending count below its record, which changes with any
    // record further down without a notice of its own: the labels whose count moved are
    // shown anew (one row each, so only rows in view are drawn again).
    if (records.empty())
        return;
    // A row seen for the first time only stores its count, since its insertion already showed it;
    // a known row signals just when its count differs.
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        const std::int32_t count = m_rows[row]->pendingCount();
        auto [shown, added] = m_countOf.try_emplace(m_rows[row], count);
        if (added || shown->second == count)
            continue;
        shown->second = count;
        const QModelIndex label = index(static_cast<int>(row), UrlColumn);
        emit dataChanged(label, label, {Qt::DisplayRole});
    }
}

void LinkListModel::clickColumn(int column)
{
    if (column < 0 || column >= ColumnCount)
        return;
    // Clicking column 2 three times gives m_sortColumn 3 with direction 1, -1, then 0; a fourth
    // click gives 1 again.
    if (column + 1 == m_sortColumn) {
        m_sortDirection = m_sortDirection == 1 ? -1 : (m_sortDirection == -1 ? 0 : 1);
    } else {
        m_sortColumn = column + 1;
        m_sortDirection = 1;
    }
    sortRows();
}

void LinkListModel::sortRows()
{
    const int column = m_sortColumn - 1;
    const int direction = m_sortDirection;
    reorder([column, direction](const LinkRecord* a, const LinkRecord* b) {
        // With direction 0 every product is 0, no pair compares less, and the stable sort leaves
        // the rows in their current order.
        return compareRecords(*a, *b, column) * direction < 0;
    });
}

std::function<bool(const LinkRecord*, const LinkRecord*)> LinkListModel::treeOrder()
{
    // The node's own row counts as the heading only while it is the first row.
    const LinkRecord* own = !m_rows.empty() && m_rows.front() == m_shown ? m_shown : nullptr;
    return [this, own](const LinkRecord* a, const LinkRecord* b) {
        // The own row sorts before every other whatever its key; among the rest the cached keys
        // decide.
        if (a == own || b == own)
            return a == own && b != own;
        return m_keyOf[a] < m_keyOf[b];
    };
}

void LinkListModel::rememberCounts()
{
    m_countOf.clear();
    for (const LinkRecord* record : m_rows)
        m_countOf.emplace(record, record->pendingCount());
}

void LinkListModel::sortByKey()
{
    // Keys are cleared even outside tree order, so m_keyOf holds only rows of the present listing.
    m_keyOf.clear();
    if (!inTreeOrder())
        return;
    for (const LinkRecord* record : m_rows)
        m_keyOf.emplace(record, SortKey(*record));
    std::stable_sort(m_rows.begin(), m_rows.end(), treeOrder());
}

void LinkListModel::reorder(const std::function<bool(const LinkRecord*, const LinkRecord*)>& comesFirst)
{
    emit layoutAboutToBeChanged();
    // Each persistent index is pinned to its record before sorting, then remapped to that record's
    // new row; a record no longer found maps to an invalid index.
    const QModelIndexList before = persistentIndexList();
    std::vector<LinkRecord*> held;
    held.reserve(static_cast<std::size_t>(before.size()));
    for (const QModelIndex& index : before)
        held.push_back(record(index.row()));
    std::stable_sort(m_rows.begin(), m_rows.end(), comesFirst);
    reindex();
    QModelIndexList after;
    for (int i = 0; i < before.size(); ++i) {
        const int row = rowOf(held[static_cast<std::size_t>(i)]);
        after.push_back(row < 0 ? QModelIndex() : index(row, before[i].column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

void LinkListModel::reindex()
{
    m_rowOf.clear();
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        m_rowOf[m_rows[i]] = static_cast<int>(i);
}

LinkRecord* LinkListModel::record(int row) const
{
    if (row < 0 || static_cast<std::size_t>(row) >= m_rows.size())
        return nullptr;
    return m_rows[static_cast<std::size_t>(row)];
}

int LinkListModel::rowOf(const LinkRecord* record) const
{
    const auto found = m_rowOf.find(record);
    return found == m_rowOf.end() ? -1 : found->second;
}

int LinkListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int LinkListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString LinkListModel::sizeText(const LinkRecord& record)
{
    // Falls back to the bytes read so far when no content length is known; a length of 0 with 0
    // bytes read shows n/a.
    std::uint64_t bytes = record.contentLength();
    if (bytes == 0)
        bytes = record.bytesRead();
    if (bytes == 0)
        return QStringLiteral("n/a");
    return QString::fromStdString(FormatSize(static_cast<std::int64_t>(bytes)));
}

QString LinkListModel::modifiedText(const LinkRecord& record)
{
    const FileTime when = record.serverModified();
    // A default-constructed FileTime marks an unknown modification time.
    if (when == FileTime{})
        return QStringLiteral("n/a");
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
    return QLocale().toString(QDateTime::fromMSecsSinceEpoch(ms), QLocale::ShortFormat);
}

QStringList LinkListModel::typicalTexts(int column)
{
    constexpr std::int64_t LargeSize = 999'999'999;
    constexpr std::int64_t MiddleSize = 999'999;
    switch (column) {
    case SizeColumn:
        return {QString::fromStdString(FormatSize(LargeSize)), QString::fromStdString(FormatSize(MiddleSize))};
    case TypeColumn: {
        QStringList names;
        // The type names come from LinkIcons, so these widths match the names data() shows for
        // such common files.
        for (const char* file : {"page.html", "picture.jpeg", "style.css"})
            names.append(LinkIcons::instance().typeName(QString::fromLatin1(file)));
        return names;
    }
    case StatusColumn:
        return {QStringLiteral("Unchanged"), QStringLiteral("Complete"), QStringLiteral("Skipped")};
    case ModifiedColumn: {
        // Two-digit days and hours late in the day: the widest date of the locale's form.
        const QDateTime late(QDate(2026, 12, 28), QTime(23, 58, 58));
        return {QLocale().toString(late, QLocale::ShortFormat)};
    }
    default:
        return {};
    }
}

QVariant LinkListModel::data(const QModelIndex& index, int role) const
{
    const LinkRecord* r = record(index.row());
    // Rows outside m_rows yield no data, since record() returns nullptr for them.
    if (!r || !index.isValid())
        return {};
    if (role == RecordRole)
        return QVariant::fromValue(static_cast<void*>(const_cast<LinkRecord*>(r)));
    if (role == Qt::DecorationRole && index.column() == UrlColumn)
        return LinkIcons::instance().icon(*r);
    if (role == Qt::TextAlignmentRole)
        return index.column() == UrlColumn || index.column() == InfoColumn ? int(Qt::AlignLeft | Qt::AlignVCenter)
                                                                           : int(Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case UrlColumn:
        return QString::fromStdString(r->label());
    case SizeColumn:
        return sizeText(*r);
    case TypeColumn: {
        const QString name = LinkIcons::instance().typeName(QString::fromStdString(r->localPath()));
        // When the desktop knows no type for the local name, the server's content type is shown
        // instead.
        return name.isEmpty() ? QString::fromStdString(r->contentType()) : name;
    }
    case StatusColumn:
        return ViewText(r->statusText());
    case ModifiedColumn:
        return modifiedText(*r);
    case InfoColumn:
        return QString::fromStdString(r->info());
    default:
        return {};
    }
}

QVariant LinkListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    if (role == Qt::DisplayRole) {
        return ViewText(LoadString(ColumnTitleIds[section]));
    }
    if (role == Qt::TextAlignmentRole)
        return section == UrlColumn || section == InfoColumn ? int(Qt::AlignLeft | Qt::AlignVCenter)
                                                             : int(Qt::AlignCenter);
    return {};
}

Qt::ItemFlags LinkListModel::flags(const QModelIndex& index) const
{
    // The empty area below the rows also accepts drops.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

QStringList LinkListModel::mimeTypes() const
{
    return {QStringLiteral("text/plain"), QStringLiteral("text/uri-list")};
}

// A dragged row is its record's URL, as text and as a one-entry list of URLs.
QMimeData* LinkListModel::mimeData(const QModelIndexList& indexes) const
{
    // Only the first index's row is used, so a drag of several rows carries one URL.
    const LinkRecord* r = indexes.isEmpty() ? nullptr : record(indexes.first().row());
    if (!r)
        return nullptr;
    auto* data = new QMimeData;
    const QString url = QString::fromStdString(r->url());
    data->setText(url);
    data->setUrls({QUrl(url)});
    return data;
}

Qt::DropActions LinkListModel::supportedDragActions() const
{
    // Drags offer only a link action, not a copy or move.
    return Qt::LinkAction;
}

} // namespace vorrabine
