/*
 * Shows the batch list as a two-column tree and turns the side buttons into requests that other
 * code carries out. Remove, Clear and the two Move buttons only emit signals; the list itself
 * changes only when refresh is called again with the new entries. showState then writes each
 * entry's result into its row. updateButtons is re-run whenever the current row, the rows or the
 * editable flag change, so the buttons always match the selection.
 */
#include "app/ui/batch_window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace vorrabine {
namespace {

// Column indexes into the tree; their order must match the header labels set in the constructor.
enum Column { EntryColumn, ResultColumn };

// Maps each run state to the text of the Result column; the final empty return covers a value
// outside the four listed cases.
QString stateText(BatchEntryState state)
{
    switch (state) {
    case BatchEntryState::Running:
        return QStringLiteral("Downloading");
    case BatchEntryState::Complete:
        return QStringLiteral("Download complete");
    case BatchEntryState::Aborted:
        return QStringLiteral("Download aborted.");
    case BatchEntryState::NotStarted:
        return QStringLiteral("Not started (see the log)");
    }
    return {};
}

} // namespace

CBatchWindow::CBatchWindow(QWidget* parent) : QWidget(parent), m_list(new QTreeWidget(this))
{
    setObjectName(QStringLiteral("BatchWindow"));
    m_list->setObjectName(QStringLiteral("BatchList"));
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({QStringLiteral("Batch"), QStringLiteral("Result")});
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    // The result is short and must be read whole; the address takes what is left.
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(EntryColumn, QHeaderView::Stretch);
    m_list->header()->setSectionResizeMode(ResultColumn, QHeaderView::ResizeToContents);
    connect(m_list, &QTreeWidget::currentItemChanged, this, &CBatchWindow::updateButtons);

    // The texts are indexed by the Button enum, so their order must stay Remove, Clear, Move Up,
    // Move Down.
    const QString texts[ButtonCount] = {QStringLiteral("&Remove"), QStringLiteral("C&lear"), QStringLiteral("Move &Up"),
                                        QStringLiteral("Move &Down")};
    auto* buttons = new QVBoxLayout;
    for (int i = 0; i < ButtonCount; ++i) {
        m_buttons[i] = new QPushButton(texts[i], this);
        buttons->addWidget(m_buttons[i]);
    }
    // The stretch keeps the buttons packed at the top of the column.
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);

    // The list is refreshed while the signal is handled; the row moved or the one after
    // the row removed is the current one again.
    auto row = [this] { return m_list->currentItem() ? m_list->indexOfTopLevelItem(m_list->currentItem()) : -1; };
    // Clamps to the last row, so removing the last of three rows (at 2) selects row 1 once the
    // list holds two. On an empty list the index is -1, no item comes back and nothing is
    // selected.
    auto select = [this](int at) {
        if (QTreeWidgetItem* item = m_list->topLevelItem(std::min(at, m_list->topLevelItemCount() - 1)))
            m_list->setCurrentItem(item);
    };
    connect(m_buttons[Remove], &QPushButton::clicked, this, [this, row, select] {
        if (const int at = row(); at >= 0) {
            emit removeRequested(at);
            select(at);
        }
    });
    connect(m_buttons[Clear], &QPushButton::clicked, this, &CBatchWindow::clearRequested);
    // Ignores moves past either end: at row 0, Move Up gives to = -1 and nothing is emitted.
    auto moveBy = [this, row, select](int delta) {
        const int at = row();
        const int to = at + delta;
        if (at < 0 || to < 0 || to >= m_list->topLevelItemCount())
            return;
        emit moveRequested(at, to);
        select(to);
    };
    connect(m_buttons[MoveUp], &QPushButton::clicked, this, [moveBy] { moveBy(-1); });
    connect(m_buttons[MoveDown], &QPushButton::clicked, this, [moveBy] { moveBy(1); });
    // Sets the starting state; with no rows and no current item, every button is disabled.
    updateButtons();
}

void CBatchWindow::refresh(const std::vector<std::string>& entries)
{
    // Painting is suspended while every row is rebuilt, so the list is not redrawn once per row.
    m_list->setUpdatesEnabled(false);
    m_list->clear();
    QList<QTreeWidgetItem*> rows;
    rows.reserve(static_cast<qsizetype>(entries.size()));
    for (const std::string& entry : entries) {
        auto* row = new QTreeWidgetItem(QStringList{QString::fromStdString(entry)});
        // The tooltip shows the whole entry when the stretched column clips it.
        row->setToolTip(EntryColumn, row->text(EntryColumn));
        rows.append(row);
    }
    m_list->addTopLevelItems(rows);
    m_list->setUpdatesEnabled(true);
    // clear() drops the current item, so Remove and the Move buttons go off until a row is chosen
    // again.
    updateButtons();
}

void CBatchWindow::showState(std::size_t index, BatchEntryState state)
{
    // An index past the last row yields no item and is ignored.
    QTreeWidgetItem* item = m_list->topLevelItem(static_cast<int>(index));
    if (!item)
        return;
    item->setText(ResultColumn, stateText(state));
    // Starting from the list's font resets rows that are no longer running to normal weight; both
    // columns get the same font.
    QFont font = m_list->font();
    font.setBold(state == BatchEntryState::Running);
    item->setFont(EntryColumn, font);
    item->setFont(ResultColumn, font);
    if (state == BatchEntryState::Running)
        m_list->scrollToItem(item);
}

void CBatchWindow::setEditable(bool editable)
{
    // An unchanged flag skips the button update.
    if (editable == m_editable)
        return;
    m_editable = editable;
    updateButtons();
}

void CBatchWindow::updateButtons()
{
    const int count = m_list->topLevelItemCount();
    const int row = m_list->currentItem() ? m_list->indexOfTopLevelItem(m_list->currentItem()) : -1;
    // With count 3 and row 2, Remove and Move Up are on while Move Down is off, since 2 + 1 < 3
    // fails; no current row (-1) turns off everything except Clear.
    m_buttons[Remove]->setEnabled(m_editable && row >= 0);
    m_buttons[Clear]->setEnabled(m_editable && count > 0);
    m_buttons[MoveUp]->setEnabled(m_editable && row > 0);
    m_buttons[MoveDown]->setEnabled(m_editable && row >= 0 && row + 1 < count);
}

} // namespace vorrabine
