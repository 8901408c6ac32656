/*
 * Flat single-column list of strings behind the log and thread bars. Rows are vector entries, and
 * each change is announced as one insert range, one dataChanged span or a reset.
 */
#include "views/text_line_model.h"

#include <algorithm>
#include <iterator>

namespace vorrabine {

TextLineModel::TextLineModel(QString columnTitle, QObject* parent)
    : QAbstractListModel(parent), m_columnTitle(std::move(columnTitle))
{
}

int TextLineModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent has no rows, which keeps the model flat.
    return parent.isValid() ? 0 : static_cast<int>(m_lines.size());
}

QVariant TextLineModel::data(const QModelIndex& index, int role) const
{
    // checkIndex rejects indexes of other models and out-of-range rows before line(), whose at()
    // would throw.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)
        || role != Qt::DisplayRole)
        return {};
    return line(index.row());
}

QVariant TextLineModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section != 0 || orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return m_columnTitle;
}

void TextLineModel::append(std::vector<QString> lines)
{
    if (lines.empty())
        return;
    // Example: with 3 lines, appending 2 announces rows 3 to 4.
    const int first = rowCount();
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(lines.size()) - 1);
    m_lines.insert(m_lines.end(), std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
    endInsertRows();
}

void TextLineModel::assignLeading(std::vector<QString> lines)
{
    // Example: with 5 lines held and 7 given, rows 0 to 4 change in one dataChanged and 2 rows are
    // appended as 5 to 6. With 7 held and 3 given, rows 0 to 2 change and rows 3 to 6 are
    // untouched.
    const std::size_t replaced = std::min(lines.size(), m_lines.size());
    if (replaced > 0) {
        std::move(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(replaced), m_lines.begin());
        emit dataChanged(index(0), index(static_cast<int>(replaced) - 1), {Qt::DisplayRole});
    }
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(replaced));
    append(std::move(lines));
}

void TextLineModel::clear()
{
    // A reset drops every row in one update instead of removing rows.
    beginResetModel();
    m_lines.clear();
    endResetModel();
}

} // namespace vorrabine
