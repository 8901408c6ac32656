/*
 * Builds the keyword dialog: a label, the phrase edit and an Ignore Case box. The phrase and case
 * flag are copied out only when OK is pressed.
 */
#include "app/ui/condition_dialogs/keyword_filter_dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace vorrabine {

CKeywordFilterDialog::CKeywordFilterDialog(const QString& phrase, bool caseSensitive, QWidget* parent)
    : CConditionDialog(152, QStringLiteral("Keyword Filter Configuration"), parent),
      m_phraseEdit(named(new QLineEdit(phrase, body()), "edit", 1060)),
      m_ignoreCase(named(new QCheckBox(QStringLiteral("Ignore Case"), body()), "check", 1057)),
      m_phrase(phrase),
      m_caseSensitive(caseSensitive)
{
    // The box shows the inverse of the stored flag.
    m_ignoreCase->setChecked(!caseSensitive);
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new QLabel(QStringLiteral("Download files linked from pages containing the keyword:"), body()));
    column->addWidget(m_phraseEdit);
    column->addWidget(m_ignoreCase);
}

bool CKeywordFilterDialog::takeValues()
{
    // The phrase is taken as typed, empty included, and the dialog always closes on OK.
    m_phrase = m_phraseEdit->text();
    m_caseSensitive = !m_ignoreCase->isChecked();
    return true;
}

} // namespace vorrabine
