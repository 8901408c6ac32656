/*
 * Lists the names held in the saved filter store so the user can pick one or delete some. refill
 * reads the names, converts each with ViewText, sorts them without regard to case and leaves
 * nothing selected. followSelection then enables OK and Delete only while a name is selected.
 * deleteSelected removes the name from the store at once, refills the list and selects whatever
 * name now stands at the same row.
 */
#include "app/ui/select_filter_dialog.h"

#include "filters/saved_filters.h"
#include "views/view_text.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vorrabine {
namespace {

// The list's minimum size in pixels.
constexpr int ListWidth = 220;
constexpr int ListHeight = 160;

} // namespace

CSelectFilterDlg::CSelectFilterDlg(SavedFilterStore& store, QWidget* parent)
    : QDialog(parent), m_store(store), m_list(new QListWidget(this))
{
    setObjectName(QStringLiteral("SelectFilter"));
    setWindowTitle(QStringLiteral("Select Filter"));
    m_list->setMinimumSize(ListWidth, ListHeight);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_delete = new QPushButton(QStringLiteral("Delete"), this);
    m_ok->setDefault(true);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {m_ok, m_cancel, m_delete})
        buttons->addWidget(button);
    buttons->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    // OK accepts only while a name is selected, so an accepted dialog comes with a non-empty
    // selectedName.
    connect(m_ok, &QPushButton::clicked, this, [this] {
        if (!selectedName().isEmpty())
            accept();
    });
    connect(m_cancel, &QPushButton::clicked, this, &CSelectFilterDlg::reject);
    connect(m_delete, &QPushButton::clicked, this, &CSelectFilterDlg::deleteSelected);
    connect(m_list, &QListWidget::itemSelectionChanged, this, &CSelectFilterDlg::followSelection);
    refill();
}

QString CSelectFilterDlg::selectedName() const
{
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

void CSelectFilterDlg::deleteSelected()
{
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return;
    // The row is read before refill, because refill clears the list and deletes the item that
    // `selected` points to.
    const int row = m_list->row(selected.first());
    (void)deleteSavedFilter(m_store, selected.first()->text().toStdString());
    refill();
    m_cancel->setText(QStringLiteral("&Close"));
    // The same position again: the next name, or none after the last.
    if (row < m_list->count())
        m_list->item(row)->setSelected(true);
    // This also updates the buttons when nothing is selected after the deletion.
    followSelection();
}

// The names sorted as a list box sorts them: without regard to case.
void CSelectFilterDlg::refill()
{
    QStringList names;
    // Sorting is done on the converted texts, which are the texts the list shows and selectedName
    // returns.
    for (const std::string& name : savedFilterNames(m_store))
        names.append(ViewText(name));
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    m_list->clear();
    m_list->addItems(names);
    m_list->clearSelection();
    followSelection();
}

void CSelectFilterDlg::followSelection()
{
    const bool selected = !m_list->selectedItems().isEmpty();
    m_ok->setEnabled(selected);
    m_delete->setEnabled(selected);
}

} // namespace vorrabine
