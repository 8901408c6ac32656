#include "app/ui/batch_window.h"

namespace vorrabine {

CBatchWindow::CBatchWindow(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("BatchList"));
    setColumnCount(1);
    setHeaderLabels({QStringLiteral("Batch")});
    setRootIsDecorated(false);
    setUniformRowHeights(true);
}

void CBatchWindow::refresh(const std::vector<std::string>& entries)
{
    setUpdatesEnabled(false);
    clear();
    QList<QTreeWidgetItem*> rows;
    rows.reserve(static_cast<qsizetype>(entries.size()));
    for (const std::string& entry : entries)
        rows.append(new QTreeWidgetItem(QStringList{QString::fromStdString(entry)}));
    addTopLevelItems(rows);
    setUpdatesEnabled(true);
}

} // namespace vorrabine
