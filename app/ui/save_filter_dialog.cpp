/*
 * Asks for a filter name and checks it against the saved filters before closing with OK; a name
 * that already exists needs a Yes to the overwrite question. The question uses either the caller's
 * prompt or the dialog's own message box.
 */
#include "app/ui/save_filter_dialog.h"

#include "filters/saved_filters.h"
#include "resources/string_table.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vorrabine {
namespace {

constexpr int OverwriteQuestion = 31083;
constexpr int NameWidth = 260;

} // namespace

CSaveFilterDlg::CSaveFilterDlg(const SavedFilterStore& store, MessagePrompt* prompt, QWidget* parent)
    : QDialog(parent), m_store(store), m_prompt(prompt ? *prompt : m_ownPrompt), m_name(new QLineEdit(this))
{
    // Parented to the dialog so that its message boxes appear over it.
    m_ownPrompt.setParent(this);
    setObjectName(QStringLiteral("SaveFilter"));
    setWindowTitle(QStringLiteral("Save Filter"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("Filter Name:"), this);
    label->setBuddy(m_name);
    m_name->setMinimumWidth(NameWidth);
    layout->addWidget(label);
    layout->addWidget(m_name);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CSaveFilterDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CSaveFilterDlg::reject);
    // setName also triggers this signal, so a proposed name enables OK.
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString& text) { m_ok->setEnabled(!text.isEmpty()); });
    m_ok->setEnabled(false);
}

QString CSaveFilterDlg::name() const
{
    return m_name->text();
}

void CSaveFilterDlg::setName(const QString& name)
{
    m_name->setText(name);
    m_name->selectAll();
}

void CSaveFilterDlg::accept()
{
    const QString text = name();
    // An empty name is refused here whichever way accept is called.
    if (text.isEmpty())
        return;
    if (savedFilterExists(m_store, text.toStdString())
        && m_prompt.showMessage(LoadString(OverwriteQuestion), MessagePrompt::Icon::Question,
                                MessagePrompt::Buttons::YesNo)
            != MessagePrompt::Button::Yes) {
        // After No, focus returns to the selected name, so typing replaces it.
        m_name->setFocus();
        m_name->selectAll();
        return;
    }
    QDialog::accept();
}

} // namespace vorrabine
