/*
 * Builds the file-type page: a choice between all types and a checked list of types. The list is
 * enabled only while the second choice is selected. Each forward entry refills the list from the
 * save types, and leaving the page writes the choice and the checked types into the shared
 * answers.
 */
#include "app/ui/filter_wizard_controls.h"
#include "app/ui/filter_wizard_pages.h"
#include "views/file_type_check_list.h"

#include <QVBoxLayout>

namespace vorrabine {

CFilterWizardPage6::CFilterWizardPage6(FilterWizardAnswers& answers, KnownFileTypes& types,
                                       const QString& saveFileTypes)
    : m_answers(answers), m_saveFileTypes(saveFileTypes), m_list(new FileTypeCheckList(types, this))
{
    setTitle(QStringLiteral("File Types"));
    auto* layout = new QVBoxLayout(this);
    m_allTypes = addWizardRadio(*layout, "allTypes", QStringLiteral("Download all object types"));
    m_selectedTypes =
        addWizardRadio(*layout, "selectedTypes", QStringLiteral("Download only object types selected below"));
    m_list->setObjectName(QStringLiteral("types"));
    layout->addWidget(m_list, 1);
    (answers.allTypes ? m_allTypes : m_selectedTypes)->setChecked(true);
    connect(m_selectedTypes, &QRadioButton::toggled, m_list, &QWidget::setEnabled);
    // The toggled signal fires only on changes, so the list's starting state is set here by hand.
    m_list->setEnabled(m_selectedTypes->isChecked());
}

// Entered forwards: the list starts again from the types to save.
void CFilterWizardPage6::initializePage()
{
    m_list->fill(m_saveFileTypes);
}

bool CFilterWizardPage6::validatePage()
{
    m_answers.allTypes = m_allTypes->isChecked();
    m_answers.typeSelection = m_list->collect().checked.toStdString();
    return true;
}

} // namespace vorrabine
