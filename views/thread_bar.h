#pragma once

#include "views/line_bar.h"

namespace vorrabine {

class ThreadStatusTable;

// One line per worker slot with that worker's latest status, copied from the thread
// status table when it changed. Lines are never removed: a slot's line keeps its last
// text until a worker of that slot writes again.
class ThreadBar : public LineBar {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds RefreshPeriod{300};

    explicit ThreadBar(QWidget* parent = nullptr);
    explicit ThreadBar(ThreadStatusTable& table, QWidget* parent = nullptr);

    void refresh() override;

private:
    ThreadStatusTable& m_table;
};

} // namespace vorrabine
