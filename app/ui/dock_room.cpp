/*
 * Stops docks from crowding a small main window. In each area, the visible docked docks are
 * narrowed together to a share of the window. The extent they had before is saved as a property on
 * each dock, and they are widened back toward it as the window grows.
 */
#include "app/ui/dock_room.h"

#include <QDockWidget>
#include <QMainWindow>

#include <algorithm>

namespace vorrabine {
namespace {

// The extent a dock had before it was narrowed for a small window, given back when the
// window grows again.
constexpr const char* ExtentBeforeProperty = "extentBeforeNarrowing";

void limitArea(QMainWindow& window, Qt::DockWidgetArea area)
{
    const bool side = area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea;
    const Qt::Orientation across = side ? Qt::Horizontal : Qt::Vertical;
    // For a side area the limit is a share of the window's width: a 1200-pixel window gives 300.
    const int limit = static_cast<int>(side ? window.width() * MaxSideDockShare : window.height() * MaxEdgeDockShare);
    QList<QDockWidget*> docks;
    int extent = 0;
    int before = 0;
    for (QDockWidget* dock : window.findChildren<QDockWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (dock->isHidden() || dock->isFloating() || window.dockWidgetArea(dock) != area)
            continue;
        docks.append(dock);
        extent = std::max(extent, side ? dock->width() : dock->height());
        // The area is handled as one unit: the widest dock sets extent, and the largest saved
        // value sets before.
        before = std::max(before, dock->property(ExtentBeforeProperty).toInt());
    }
    if (docks.isEmpty())
        return;
    if (extent > limit) {
        for (QDockWidget* dock : docks) {
            // Only the first narrowing saves the extent, so a further shrink cannot overwrite the
            // wider value with one that is already narrowed.
            if (!dock->property(ExtentBeforeProperty).isValid())
                dock->setProperty(ExtentBeforeProperty, extent);
        }
        window.resizeDocks(docks, QList<int>(docks.size(), limit), across);
    } else if (before > extent) {
        const int wider = std::min(before, limit);
        window.resizeDocks(docks, QList<int>(docks.size(), wider), across);
        // The saved extent is cleared only once it is fully restored. For example, with 400 saved
        // and a limit of 300, the docks widen to 300 and 400 stays saved for a later grow.
        if (wider == before) {
            for (QDockWidget* dock : docks)
                dock->setProperty(ExtentBeforeProperty, QVariant());
        }
    }
}

} // namespace

void KeepRoomForCentralWidget(QMainWindow& window)
{
    for (Qt::DockWidgetArea area :
         {Qt::LeftDockWidgetArea, Qt::RightDockWidgetArea, Qt::TopDockWidgetArea, Qt::BottomDockWidgetArea})
        limitArea(window, area);
}

} // namespace vorrabine
