#include "views/line_bar.h"

#include "views/text_line_model.h"

#include <QHeaderView>
#include <QTreeView>
#include <QVBoxLayout>

namespace vorrabine {

LineBar::LineBar(const QString& columnTitle, std::chrono::milliseconds period, QWidget* parent)
    : QWidget(parent)
    , m_lines(new TextLineModel(columnTitle, this))
    , m_view(new QTreeView(this))
{
    m_view->setModel(m_lines);
    m_view->setHeaderHidden(true);
    m_view->setRootIsDecorated(false);
    m_view->setItemsExpandable(false);
    // Rows are never measured one by one; with many thousands of lines that matters.
    m_view->setUniformRowHeights(true);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    m_view->setFocusPolicy(Qt::StrongFocus);
    // The one column always spans the list; long lines are cut, never scrolled sideways.
    m_view->header()->setStretchLastSection(true);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    setFocusProxy(m_view);

    m_timer.setSingleShot(true);
    m_timer.setInterval(period);
    connect(&m_timer, &QTimer::timeout, this, &LineBar::tick);
    m_timer.start();
}

void LineBar::tick()
{
    refresh();
    m_timer.start();
}

} // namespace vorrabine
