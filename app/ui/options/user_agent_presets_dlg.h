#pragma once

#include "app/ui/options/user_agent_presets.h"

#include <QDialog>

#include <vector>

class QListWidget;

namespace vorrabine {

// "Select Browser User-Agent": a click on an entry makes its agent the result, a double
// click also closes the dialog with OK.
class CUserAgentPresetsDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int ListNumber = 1003;

    explicit CUserAgentPresetsDlg(std::vector<UserAgentPreset> presets, QWidget* parent = nullptr);

    // The agent of the entry chosen last; empty when none was chosen.
    const QString& agent() const { return m_agent; }
    QListWidget& list() { return *m_list; }

private:
    void choose(int row);

    std::vector<UserAgentPreset> m_presets;
    QListWidget* m_list;
    QString m_agent;
};

} // namespace vorrabine
