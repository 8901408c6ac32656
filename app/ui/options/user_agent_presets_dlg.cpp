/*
 * Shows the preset names in a list and records the agent of the entry the user picks, whether by
 * click, double click or keyboard. Every path goes through choose, which maps the row back to the
 * stored preset.
 */
#include "app/ui/options/user_agent_presets_dlg.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QVBoxLayout>

namespace vorrabine {

CUserAgentPresetsDlg::CUserAgentPresetsDlg(std::vector<UserAgentPreset> presets, QWidget* parent)
    : QDialog(parent), m_presets(std::move(presets)), m_list(new QListWidget(this))
{
    setWindowTitle(QStringLiteral("Select Browser User-Agent"));
    // Named after its control number so the list can be found by that number.
    m_list->setObjectName(QStringLiteral("control%1").arg(ListNumber));
    for (const UserAgentPreset& preset : m_presets)
        m_list->addItem(QString::fromStdString(preset.name));
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { choose(m_list->row(item)); });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        choose(m_list->row(item));
        accept();
    });
    // The keyboard moves the choice as a click does.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) { choose(row); });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
}

void CUserAgentPresetsDlg::choose(int row)
{
    // Row -1, given when the list has no current item, and any other row outside the presets are
    // ignored; the last chosen agent stays, including after Cancel.
    if (row >= 0 && static_cast<std::size_t>(row) < m_presets.size())
        m_agent = QString::fromStdString(m_presets[static_cast<std::size_t>(row)].agent);
}

} // namespace vorrabine
