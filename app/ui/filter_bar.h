#pragma once

#include "app/ui/condition_dialogs/dialog_configurator.h"

#include <QWidget>

#include <functional>
#include <string_view>

class QComboBox;
class QMenu;
class QPushButton;

namespace vorrabine {

class FilterCondition;
class FilterTreeWidget;

// The contents of the "Filter" docking window: "&Add Filter:", the list of condition
// kinds and the filter tree. Add, Modify, Delete, Copy and Paste edit the tree; every
// change is shown and then announced, so that the pending links are checked again.
//
// Keys while the bar has the focus: Enter adds (in the tree: modifies), Delete deletes,
// Ctrl+C or Ctrl+Insert copies the selected node's tree text, Ctrl+V or Shift+Insert
// pastes a tree text into the selected node.
class CFilterBar : public QWidget {
    Q_OBJECT
public:
    static constexpr std::string_view LastKindSection = "General";
    static constexpr std::string_view LastKindValue = "Last filter type";

    // The kind list starts on the entry "Last filter type" begins (ignoring case), else
    // on "No filter".
    explicit CFilterBar(QWidget* parent = nullptr);
    // Remembers the chosen kind in "Last filter type".
    ~CFilterBar() override;

    // Shows the tree under root. filterChanged runs after every change of the tree made
    // here.
    void attach(FilterCondition& root, std::function<void()> filterChanged);
    // Edits conditions through another configurator than the dialogs (none: the dialogs).
    void setConfigurator(ConditionConfigurator* configurator) { m_configurator = configurator; }
    // While a download runs the tree and the add button are disabled and the commands do
    // nothing (a batch entry may replace the tree meanwhile); at its end the tree is
    // shown again.
    void setDownloading(bool downloading);

    // A condition of the listed kind, configured, under the selected node (or the root).
    void add();
    // The selected node in its dialog; the node's lock is held while the dialog is open.
    void modify();
    // The selected node and its subtree; the root stays.
    void remove();
    void copy();
    // The clipboard's tree text read into the selected node: its groups become new
    // children there.
    void paste();
    // Shows the tree again from the root as its nodes' expanded marks say.
    void rebuild();
    // Shows a tree that replaced the whole one before (a loaded filter, the wizard's, a
    // profile's) with every node open.
    void showReplacedTree();
    // As wide as the wizard's usual filter needs when it is open.
    QSize sizeHint() const override;

    FilterCondition* selectedNode() const;
    bool attached() const { return m_root != nullptr; }
    FilterTreeWidget& tree() const { return *m_tree; }
    QComboBox& kindList() const { return *m_kindList; }
    QPushButton& addButton() const { return *m_addButton; }
    QMenu& contextMenu() const { return *m_menu; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    // Tells the owner that the tree changed, so the pending links are checked again.
    void announce();
    void layoutControls();
    void openContextMenu(const QPoint& at);
    ConditionConfigurator& configurator();

    QPushButton* m_addButton;
    QComboBox* m_kindList;
    FilterTreeWidget* m_tree;
    QMenu* m_menu;
    QAction* m_addAction;
    QAction* m_modifyAction;
    QAction* m_deleteAction;
    CDialogConfigurator m_dialogs;
    ConditionConfigurator* m_configurator = nullptr;
    FilterCondition* m_root = nullptr;
    std::function<void()> m_filterChanged;
    bool m_downloading = false;
};

} // namespace vorrabine
