#pragma once

#include <QTreeWidget>

#include <string>
#include <vector>

namespace vorrabine {

// The "Batch" window: one row per entry of the batch list, in list order.
class CBatchWindow : public QTreeWidget {
    Q_OBJECT
public:
    explicit CBatchWindow(QWidget* parent = nullptr);
    // Deletes all rows and inserts one per entry.
    void refresh(const std::vector<std::string>& entries);
};

} // namespace vorrabine
