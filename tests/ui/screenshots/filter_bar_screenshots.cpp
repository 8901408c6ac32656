// Shows the filter bar over a three-level tree with the info tip of its deepest node,
// and the size dialog on a limit of 1536 bytes, and saves a picture of each:
//   filter_bar_screenshots FOLDER
#include "app/ui/condition_dialogs/size_filter_dialog.h"
#include "app/ui/filter_bar.h"
#include "app/ui/filter_tree_widget.h"
#include "filters/filter_tree.h"

#include <QApplication>
#include <QDockWidget>
#include <QMainWindow>
#include <QScreen>
#include <QTest>
#include <QToolTip>

#include <cstdio>

using namespace vorrabine;

namespace {

// The root requires the root URL, then excludes two words, then limits the depth; a
// second branch takes HTML pages below 50 Kb.
constexpr std::string_view TreeText = "{5;0;%root%{5;1;cgi,search{6;3;1}}}{3;1{1;1,51200}}";

void openAll(TreeNode& node)
{
    node.setExpanded(true);
    for (TreeNode* child : node.children())
        openAll(*child);
}

bool save(const QPixmap& picture, const QString& path)
{
    if (picture.isNull() || !picture.save(path)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: filter_bar_screenshots FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);

    FilterTree tree;
    if (!tree.replaceFromTreeText(TreeText))
        return 1;
    openAll(tree.root());
    QMainWindow window;
    auto* dock = new QDockWidget(QStringLiteral("Filter"), &window);
    auto* bar = new CFilterBar(dock);
    dock->setWidget(bar);
    window.addDockWidget(Qt::LeftDockWidgetArea, dock);
    window.setCentralWidget(new QWidget(&window));
    window.setGeometry(40, 40, 720, 300);
    bar->attach(tree.root(), [] {});
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    window.resizeDocks({dock}, {420}, Qt::Horizontal);

    FilterTreeWidget& view = bar->tree();
    QTreeWidgetItem* deepest = view.topLevelItem(0)->child(1)->child(0)->child(0);
    view.setCurrentItem(deepest);
    QTest::qWait(300);
    const QRect place = view.visualItemRect(deepest);
    QToolTip::showText(view.viewport()->mapToGlobal(place.center()), deepest->toolTip(0), &view);
    QTest::qWait(700);
    // The window and the tip, which reaches beyond it.
    QRect shown = window.frameGeometry();
    for (const QWidget* top : QApplication::topLevelWidgets()) {
        if (top->inherits("QTipLabel") && top->isVisible())
            shown |= top->frameGeometry();
    }
    if (!save(window.screen()->grabWindow(0, shown.x(), shown.y(), shown.width(), shown.height()),
              folder + QStringLiteral("/filter-bar.png")))
        return 1;
    QToolTip::hideText();

    CSizeFilterDialog dialog(true, 1536, nullptr);
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog))
        return 1;
    QTest::qWait(300);
    return save(dialog.grab(), folder + QStringLiteral("/size-dialog.png")) ? 0 : 1;
}
